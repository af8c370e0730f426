-- Called by Brindlo as SELECT * FROM f(...) with text arguments. Not written yet: it refuses with a
-- clear error rather than pretending to succeed. Reloadable (CREATE OR REPLACE).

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
