-- Called by Brindlo as SELECT * FROM f(...) with text arguments. Not written yet: it refuses with a
-- clear error rather than pretending to succeed. Reloadable (CREATE OR REPLACE).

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
