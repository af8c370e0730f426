-- Storing a Checkout transaction report: o_checkout_log_ins(pjsoncheckout).
-- Called by Brindlo as SELECT * FROM o_checkout_log_ins(:pjsoncheckout). Reloadable: every object of
-- this file is created or replaced.
--
-- Input: a JSON array text, one object per report row in workbook order (the first element is
-- workbook row 2), keyed by the log_checkout column names (action_type .. nr_bilet), every value a
-- string: the text of the cell as the client's sheet import reads it.
--
-- Rules
-- 1. Texts are stored as they come; an empty text is stored as null. A key missing from an object is
--    read as an empty text; keys that are not log_checkout columns are ignored.
-- 2. holding_currency_amount is a number written with "," or "." as the decimal symbol, optionally
--    signed and in scientific form ("-3,75", "1234.5", "9E-5", "1,5E+20"), blanks around it
--    allowed. No thousands grouping: "1.234,50" is refused, since it cannot be told apart from
--    a decimal number in the other convention.
-- 3. requested_on_utc and processed_on_utc are date-times in one of two forms, blanks around allowed:
--      Romanian regional form  dd.MM.yyyy, dd.MM.yyyy HH:mm, dd.MM.yyyy HH:mm:ss[.fff or ,fff]
--      ISO 8601                yyyy-mm-dd, yyyy-mm-dd hh:mm[:ss[.fraction]], with "T" in place of
--                              the blank and an optional trailing "Z" (the values are UTC already)
--    Day and month may have one digit in the Romanian form. The date must exist (31.02 is refused).
-- 4. All or nothing: the first value (in row order, then column order) that rule 2 or 3 refuses
--    rejects the whole call with a message naming the workbook row, the column's header as the report
--    writes it, and the value (its first 60 characters when longer); nothing is stored. A text that
--    is not JSON, or JSON that is not an array of objects, is rejected likewise.
-- 5. No duplicates on re-import. A transaction's identity is its eleven report values as stored
--    (null equal to null). A report may hold identical rows (two equal fee lines of one payment), so for
--    each identity the call stores only the rows beyond the number of rows of that identity already
--    in log_checkout: importing the same report twice stores it once, and a report overlapping an
--    earlier one adds only its new rows. Concurrent calls are serialised (transaction advisory lock),
--    so two sessions importing the same report at once store it once.
-- 6. data_ins_log and uuid_log take their defaults (the insert follows no particular row order; the
--    transaction list orders by request time).

-- Raised from inside the conversion expressions; the caller turns it into the message of rule 4.
-- Stable rather than volatile, so that the expressions using it can be inlined; it takes no argument
-- and is only reached for a value that failed its test, so the planner never runs it ahead of time.
CREATE OR REPLACE FUNCTION checkout_log_bad_value()
RETURNS text
LANGUAGE plpgsql
STABLE
AS $$
BEGIN
    RAISE EXCEPTION 'checkout_log_bad_value' USING ERRCODE = 'invalid_text_representation';
END;
$$;

-- Rule 2: the amount of one text, or null for an empty text. Raises on anything else (the caller
-- reports which value). One SQL expression, so that the planner inlines it; no regular expression, for
-- speed: only a text made of digits, signs, separators, exponent letters and blanks passes the first
-- test (trimming those characters leaves nothing), and the cast refuses every arrangement of them that
-- is not a number ("1.2.3", "1-2", "e5").
CREATE OR REPLACE FUNCTION checkout_log_amount(ptext text)
RETURNS double precision
LANGUAGE sql
STABLE
AS $$
    SELECT CASE
        WHEN ptext IS NULL OR ptext = '' THEN NULL
        WHEN btrim(ptext, '0123456789.,+-eE ') = '' THEN replace(ptext, ',', '.')::double precision
        ELSE checkout_log_bad_value()::double precision
    END
$$;

-- The accepted shapes of rule 3: the text with every digit 1-9 written as 0. Immutable, so a query
-- computes it once when it is planned.
CREATE OR REPLACE FUNCTION checkout_log_timestamp_shapes()
RETURNS text[]
LANGUAGE sql
IMMUTABLE
AS $$
    SELECT array_agg(shape) FROM (
        -- ISO 8601: yyyy-mm-dd, optionally followed by " " or "T", hh:mm[:ss[.fraction]] and "Z"
        SELECT '0000-00-00'
        UNION ALL
        SELECT '0000-00-00' || sep || t.time || z
          FROM unnest(ARRAY[' ', 'T']) AS sep,
               (SELECT '00:00' UNION ALL SELECT '00:00:00'
                UNION ALL SELECT '00:00:00.' || repeat('0', k) FROM generate_series(1, 9) AS k) AS t(time),
               unnest(ARRAY['', 'Z']) AS z
        UNION ALL
        -- Romanian regional settings: d.M.yyyy (one or two digits for day and month), optionally
        -- followed by " H:mm", " H:mm:ss" or " H:mm:ss" with milliseconds after "." or ","
        SELECT d || '.' || m || '.0000' || t.time
          FROM unnest(ARRAY['0', '00']) AS d,
               unnest(ARRAY['0', '00']) AS m,
               (SELECT ''
                UNION ALL
                SELECT ' ' || h || r.rest
                  FROM unnest(ARRAY['0', '00']) AS h,
                       (SELECT ':00' UNION ALL SELECT ':00:00'
                        UNION ALL SELECT ':00:00' || sep || repeat('0', k)
                          FROM unnest(ARRAY['.', ',']) AS sep, generate_series(1, 3) AS k) AS r(rest)
               ) AS t(time)
    ) AS shapes(shape)
$$;

-- Rule 3: the date-time of one text, or null for an empty text. Raises on anything else. The text's
-- shape must be one of the accepted ones; the cast then reads it under DateStyle DMY (set by
-- o_checkout_log_ins), which reads dd.MM.yyyy as day, month, year and ISO dates as themselves, and
-- refuses dates that do not exist. A trailing "Z" is ignored by the cast (the values are UTC).
CREATE OR REPLACE FUNCTION checkout_log_timestamp(ptext text)
RETURNS timestamp
LANGUAGE sql
STABLE
AS $$
    SELECT CASE
        WHEN ptext IS NULL OR ptext = '' THEN NULL
        WHEN translate(btrim(ptext), '123456789', '000000000') = ANY (checkout_log_timestamp_shapes())
            THEN replace(ptext, ',', '.')::timestamp
        ELSE checkout_log_bad_value()::timestamp
    END
$$;

-- Whether a text converts under rule 2 (pkind 'amount') or rule 3 (pkind 'timestamp'). Only used to
-- find the value to report once a call has failed, so it may afford an exception block per value.
CREATE OR REPLACE FUNCTION checkout_log_converts(pkind text, ptext text)
RETURNS boolean
LANGUAGE plpgsql
VOLATILE
AS $$
BEGIN
    IF pkind = 'amount' THEN
        PERFORM checkout_log_amount(ptext);
    ELSE
        PERFORM checkout_log_timestamp(ptext);
    END IF;
    RETURN true;
EXCEPTION WHEN OTHERS THEN
    RETURN false;
END;
$$;

-- DateStyle DMY for rule 3; work_mem large enough that a million-row report is hashed in memory.
CREATE OR REPLACE FUNCTION o_checkout_log_ins(pjsoncheckout text)
RETURNS void
LANGUAGE plpgsql
SET datestyle = 'ISO, DMY'
SET work_mem = '1GB'
AS $$
DECLARE
    vjson json;
    vrow bigint;
    vheader text;
    vvalue text;
BEGIN
    IF pjsoncheckout IS NULL THEN
        RAISE EXCEPTION 'Raportul Checkout lipseste: textul JSON este nul.';
    END IF;
    BEGIN
        vjson := pjsoncheckout::json;
    EXCEPTION WHEN OTHERS THEN
        RAISE EXCEPTION 'Raportul Checkout nu este un text JSON valid: %', SQLERRM;
    END;
    IF json_typeof(vjson) <> 'array' THEN
        RAISE EXCEPTION 'Raportul Checkout trebuie sa fie un tablou JSON de obiecte, nu %',
            json_typeof(vjson);
    END IF;
    -- Rule 5: one importer at a time, so that the count of stored rows per identity stays true.
    PERFORM pg_advisory_xact_lock(hashtext('o_checkout_log_ins'));

    BEGIN
        WITH report AS MATERIALIZED (
            SELECT nullif(r.action_type, '') AS action_type,
                   nullif(r.payment_id, '') AS payment_id,
                   nullif(r.holding_currency, '') AS holding_currency,
                   nullif(r.breakdown_type, '') AS breakdown_type,
                   checkout_log_amount(r.holding_currency_amount) AS holding_currency_amount,
                   nullif(r.udf_2, '') AS udf_2,
                   nullif(r.udf_3, '') AS udf_3,
                   checkout_log_timestamp(r.requested_on_utc) AS requested_on_utc,
                   checkout_log_timestamp(r.processed_on_utc) AS processed_on_utc,
                   nullif(r.compania_aeriana, '') AS compania_aeriana,
                   nullif(r.nr_bilet, '') AS nr_bilet
              FROM json_to_recordset(vjson) AS r(
                       action_type text, payment_id text, holding_currency text, breakdown_type text,
                       holding_currency_amount text, udf_2 text, udf_3 text, requested_on_utc text,
                       processed_on_utc text, compania_aeriana text, nr_bilet text)
        ),
        span AS (
            SELECT min(requested_on_utc) AS lo, max(requested_on_utc) AS hi,
                   bool_or(requested_on_utc IS NULL) AS has_null
              FROM report
        ),
        -- Only stored rows in the report's request-time range can match, and the index on
        -- requested_on_utc finds them.
        stored AS MATERIALIZED (
            SELECT l.action_type, l.payment_id, l.holding_currency, l.breakdown_type,
                   l.holding_currency_amount, l.udf_2, l.udf_3, l.requested_on_utc,
                   l.processed_on_utc, l.compania_aeriana, l.nr_bilet
              FROM log_checkout l, span
             WHERE l.requested_on_utc BETWEEN span.lo AND span.hi
                OR (span.has_null AND l.requested_on_utc IS NULL)
        )
        -- Rule 5 is the multiset difference: EXCEPT ALL keeps, for each distinct row (nulls equal),
        -- as many copies as the report has beyond those stored. When nothing stored is in range (a new
        -- report) the difference is the report itself: it is inserted as it comes, in report order,
        -- without hashing every row (each branch runs only under its one-time condition).
        INSERT INTO log_checkout (action_type, payment_id, holding_currency, breakdown_type,
                                  holding_currency_amount, udf_2, udf_3, requested_on_utc,
                                  processed_on_utc, compania_aeriana, nr_bilet)
        SELECT * FROM report WHERE NOT EXISTS (SELECT FROM stored)
        UNION ALL
        SELECT * FROM (SELECT * FROM report EXCEPT ALL SELECT * FROM stored) AS added
         WHERE EXISTS (SELECT FROM stored);
    EXCEPTION
        WHEN invalid_text_representation OR invalid_datetime_format OR datetime_field_overflow
             OR numeric_value_out_of_range OR invalid_parameter_value THEN
            -- An element that is not an object (json_to_recordset refuses it).
            SELECT e.n + 1, json_typeof(e.v) INTO vrow, vvalue
              FROM json_array_elements(vjson) WITH ORDINALITY AS e(v, n)
             WHERE json_typeof(e.v) <> 'object'
             ORDER BY e.n LIMIT 1;
            IF vrow IS NOT NULL THEN
                RAISE EXCEPTION 'Raportul Checkout trebuie sa fie un tablou JSON de obiecte: elementul randului % este %. Nu s-a preluat nici un rand.',
                    vrow, vvalue;
            END IF;
            -- Rule 4: find the first value that does not convert, in row then column order.
            SELECT r.n + 1, v.header, v.value INTO vrow, vheader, vvalue
              FROM ROWS FROM (json_to_recordset(vjson) AS (
                       holding_currency_amount text, requested_on_utc text, processed_on_utc text))
                   WITH ORDINALITY AS r(holding_currency_amount, requested_on_utc, processed_on_utc, n)
             CROSS JOIN LATERAL (VALUES
                       (1, 'Holding Currency Amount', 'amount', r.holding_currency_amount),
                       (2, 'Requested On UTC', 'timestamp', r.requested_on_utc),
                       (3, 'Processed On UTC', 'timestamp', r.processed_on_utc)
                   ) AS v(col, header, kind, value)
             WHERE NOT checkout_log_converts(v.kind, v.value)
             ORDER BY r.n, v.col
             LIMIT 1;
            IF vrow IS NULL THEN
                RAISE;
            END IF;
            IF length(vvalue) > 60 THEN
                vvalue := left(vvalue, 60) || '...';
            END IF;
            IF vheader = 'Holding Currency Amount' THEN
                RAISE EXCEPTION 'Randul %, coloana "%": valoarea "%" nu este o suma (un numar cu virgula sau punct zecimal). Nu s-a preluat nici un rand.',
                    vrow, vheader, vvalue;
            END IF;
            RAISE EXCEPTION 'Randul %, coloana "%": valoarea "%" nu este o data si ora (zz.ll.aaaa hh:mm:ss sau aaaa-ll-zz hh:mm:ss). Nu s-a preluat nici un rand.',
                vrow, vheader, vvalue;
    END;
END;
$$;
