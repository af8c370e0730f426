-- Stored functions that Brindlo calls, each as SELECT * FROM f(...) with text arguments.
-- Their document-generating work is not written yet: each one refuses with a clear error rather than
-- pretending to succeed. Reloadable (CREATE OR REPLACE).

-- Stores the rows of a Checkout transaction report. pjsoncheckout: JSON array text, one object per
-- report row, keyed by log_checkout column names, every value a string.
CREATE OR REPLACE FUNCTION o_checkout_log_ins(pjsoncheckout text)
RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
    RAISE EXCEPTION 'Functia o_checkout_log_ins nu este disponibila inca'
        USING ERRCODE = 'feature_not_supported';
END;
$$;

-- Generates the KIV documents for the imported transactions, on behalf of user pemitent.
CREATE OR REPLACE FUNCTION o_checkout_ins_kiv(pemitent text)
RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
    RAISE EXCEPTION 'Functia o_checkout_ins_kiv nu este disponibila inca'
        USING ERRCODE = 'feature_not_supported';
END;
$$;

-- Creates airline supplier invoices (FactFI) from a JSON array text, one object per invoice row,
-- on behalf of user pemitent.
CREATE OR REPLACE FUNCTION o_checkout_ins_factfi_ca(pemitent text, pjsoncheckoutfactfi text)
RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
    RAISE EXCEPTION 'Functia o_checkout_ins_factfi_ca nu este disponibila inca'
        USING ERRCODE = 'feature_not_supported';
END;
$$;
