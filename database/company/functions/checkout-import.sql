-- Called by Brindlo as SELECT * FROM f(...) with text arguments. Not written yet: it refuses with a
-- clear error rather than pretending to succeed. Reloadable (CREATE OR REPLACE).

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
