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
--    read as an empty text; keys that are not log_checkout columns are ignored. (A value that is not a
--    JSON string, which the client never sends, is read as its JSON text in PostgreSQL's jsonb form.)
-- 2. holding_currency_amount is a number written with "," or "." as the decimal symbol, optionally
--    signed and in scientific form ("-3,75", "1234.5", "9E-5", "1,5E+20"), blanks around it
--    allowed. No thousands grouping: "1.234,50" is refused, since it cannot be told apart from
--    a decimal number in the other convention. It must fit a double precision number (a value that
--    would overflow, or underflow to zero, is refused).
-- 3. requested_on_utc and processed_on_utc are date-times in one of two forms, blanks around allowed:
--      Romanian regional form  dd.MM.yyyy, dd.MM.yyyy HH:mm, dd.MM.yyyy HH:mm:ss[.fff or ,fff]
--      ISO 8601                yyyy-mm-dd, yyyy-mm-dd hh:mm[:ss[.fraction]], with "T" in place of
--                              the blank and an optional trailing "Z" (the values are UTC already)
--    Day and month may have one digit in the Romanian form. The date must exist (31.02 is refused,
--    and year 0); hours 0-23, minutes and seconds 0-59; as PostgreSQL reads them, 24:00:00 is
--    midnight of the next day and second 60 the next minute.
-- 4. All or nothing: the first value (in row order, then column order) that rule 2 or 3 refuses
--    rejects the whole call with a message naming the workbook row, the column's header as the report
--    writes it, and the value (its first 60 characters when longer); nothing is stored. A text that
--    is not JSON, or JSON that is not an array of objects, is rejected likewise, and that takes
--    precedence over a refused value. The value is found in the pass that converts the rows, without a
--    subtransaction per value: the tests of rules 2 and 3 are made on the text and accept exactly what
--    the casts accept. An amount or a date-time of a shape not accepted raises the message at once; a
--    date-time of an accepted shape is cast at once (testing its fields costs more than the cast), and
--    should the cast refuse it (31.02.2026, 25:00) the first date-time failing the full test is
--    looked for, once, after the pass.
-- 5. No duplicates on re-import. A transaction's identity is its eleven report values as stored
--    (null equal to null). A report may hold identical rows (two equal fee lines of one payment), so for
--    each identity the call stores only the rows beyond the number of rows of that identity already
--    in log_checkout: importing the same report twice stores it once, and a report overlapping an
--    earlier one adds only its new rows. Concurrent calls are serialised (transaction advisory lock),
--    so two sessions importing the same report at once store it once. That needs each call to see
--    what the one before it committed, so the caller's transaction must be READ COMMITTED (the
--    default, and what Brindlo uses): a REPEATABLE READ or SERIALIZABLE caller took its snapshot
--    before the lock and is refused with a message.
--    The lock's key is the fixed bigint 4788005276700405505 (0x4272696E646C6F01: the letters
--    "Brindlo" and 01), not a hash of a name: hashtext() keys share their space with every other
--    program's advisory locks in the ERP database. Brindlo's keys are this one and 0x...02 of
--    o_checkout_ins_kiv; a new lock takes the next number.
-- 6. data_ins_log and uuid_log take their defaults (the insert follows no particular row order; the
--    transaction list orders by request time).
-- 7. The call's memory: work_mem 256 MB (a hash may take twice that); a million-row report is held in
--    temporary files where it does not fit.

DROP FUNCTION IF EXISTS checkout_log_bad_value();
DROP FUNCTION IF EXISTS checkout_log_converts(text, text);
DROP FUNCTION IF EXISTS checkout_log_amount(text);
DROP FUNCTION IF EXISTS checkout_log_timestamp(text);

-- Rule 4: raises the message for the refused value ptext of workbook row prow, column pcolumn (6 the
-- amount, 9 and 10 the two date-times: the report's column letters F, I and J as numbers). Its own
-- SQLSTATE, so that o_checkout_log_ins can tell it from other errors. Stable rather than volatile, so
-- that the expressions using it can be inlined; it is only reached for a value that failed its test,
-- so the planner never runs it ahead of time.
CREATE OR REPLACE FUNCTION checkout_log_bad_value(prow bigint, pcolumn integer, ptext text)
RETURNS text
LANGUAGE plpgsql
STABLE
AS $$
DECLARE
    vvalue text := ptext;
BEGIN
    IF length(vvalue) > 60 THEN
        vvalue := left(vvalue, 60) || '...';
    END IF;
    IF pcolumn = 6 THEN
        RAISE EXCEPTION 'Randul %, coloana "Holding Currency Amount": valoarea "%" nu este o suma (un numar cu virgula sau punct zecimal). Nu s-a preluat nici un rand.',
            prow, vvalue USING ERRCODE = 'BRK01';
    END IF;
    RAISE EXCEPTION 'Randul %, coloana "%": valoarea "%" nu este o data si ora (zz.ll.aaaa hh:mm:ss sau aaaa-ll-zz hh:mm:ss). Nu s-a preluat nici un rand.',
        prow, CASE pcolumn WHEN 9 THEN 'Requested On UTC' ELSE 'Processed On UTC' END, vvalue
        USING ERRCODE = 'BRK01';
END;
$$;

-- Rule 2 for the texts the quick test of checkout_log_is_amount leaves open (an exponent, blanks
-- inside, more than 300 characters): whether float8 input takes the text s (blanks around it already
-- dropped, "," in place of "." allowed, only digits, signs, separators and exponent letters) as a
-- finite number. The text must be [sign] digits [separator digits] [e [sign] digits], with at least
-- one digit in the mantissa; its value must be below 2^1024 - 2^970 (which rounds to infinity) and,
-- unless zero, above 2^-1075 (which rounds to zero): float8 input refuses both.
CREATE OR REPLACE FUNCTION checkout_log_amount_exact(s text)
RETURNS boolean
LANGUAGE plpgsql
IMMUTABLE
AS $$
DECLARE
    v text := lower(replace(s, ',', '.'));
    vmantissa text;
    vexponent text;
    vinteger text;
    vdigits text;
    vsignificant text;
    vscale numeric; -- the value is 0.<significant digits> times 10 to this power
BEGIN
    IF length(v) - length(replace(v, 'e', '')) > 1 THEN
        RETURN false;
    END IF;
    vmantissa := split_part(v, 'e', 1);
    IF left(vmantissa, 1) IN ('+', '-') THEN
        vmantissa := substr(vmantissa, 2);
    END IF;
    IF translate(vmantissa, '0123456789', '') NOT IN ('', '.') OR vmantissa IN ('', '.') THEN
        RETURN false;
    END IF;
    IF strpos(v, 'e') > 0 THEN
        vexponent := split_part(v, 'e', 2);
        IF left(vexponent, 1) IN ('+', '-') THEN
            vexponent := left(vexponent, 1) || substr(vexponent, 2);
            IF length(vexponent) = 1 OR translate(substr(vexponent, 2), '0123456789', '') <> '' THEN
                RETURN false;
            END IF;
        ELSIF vexponent = '' OR translate(vexponent, '0123456789', '') <> '' THEN
            RETURN false;
        END IF;
    END IF;
    vinteger := split_part(vmantissa, '.', 1);
    vdigits := vinteger || split_part(vmantissa, '.', 2);
    vsignificant := rtrim(ltrim(vdigits, '0'), '0');
    IF vsignificant = '' THEN
        RETURN true; -- zero, whatever the exponent
    END IF;
    vscale := coalesce(vexponent::numeric, 0) + length(vinteger) - (length(vdigits) - length(ltrim(vdigits, '0')));
    IF vscale BETWEEN -322 AND 308 THEN
        RETURN true;
    ELSIF vscale = 309 THEN
        RETURN ('0.' || vsignificant || 'e309')::numeric < 2::numeric ^ 1024 - 2::numeric ^ 970;
    ELSIF vscale = -323 THEN
        RETURN ('0.' || vsignificant || 'e-323')::numeric * 2::numeric ^ 1075 > 1;
    END IF;
    RETURN false;
END;
$$;

-- Rule 2 as a test on the text: whether replace(ptext, ',', '.')::double precision succeeds. Only
-- digits, signs, separators, exponent letters and blanks may appear; the usual forms (an optional
-- leading sign, digits with at most one separator, at most 300 characters) are told by the characters
-- left once the digits are removed; anything else is decided by checkout_log_amount_exact. One SQL
-- expression, so that the planner inlines it.
CREATE OR REPLACE FUNCTION checkout_log_is_amount(ptext text)
RETURNS boolean
LANGUAGE sql
IMMUTABLE
AS $$
    SELECT btrim(ptext, '0123456789.,+-eE ') = ''
       AND (CASE translate(btrim(ptext, ' '), '0123456789', '')
                WHEN '' THEN length(btrim(ptext, ' ')) BETWEEN 1 AND 300
                WHEN ',' THEN length(btrim(ptext, ' ')) BETWEEN 2 AND 300
                WHEN '.' THEN length(btrim(ptext, ' ')) BETWEEN 2 AND 300
                WHEN '-' THEN left(btrim(ptext, ' '), 1) = '-' AND length(btrim(ptext, ' ')) BETWEEN 2 AND 300
                WHEN '+' THEN left(btrim(ptext, ' '), 1) = '+' AND length(btrim(ptext, ' ')) BETWEEN 2 AND 300
                WHEN '-,' THEN left(btrim(ptext, ' '), 1) = '-' AND length(btrim(ptext, ' ')) BETWEEN 3 AND 300
                WHEN '-.' THEN left(btrim(ptext, ' '), 1) = '-' AND length(btrim(ptext, ' ')) BETWEEN 3 AND 300
                WHEN '+,' THEN left(btrim(ptext, ' '), 1) = '+' AND length(btrim(ptext, ' ')) BETWEEN 3 AND 300
                WHEN '+.' THEN left(btrim(ptext, ' '), 1) = '+' AND length(btrim(ptext, ' ')) BETWEEN 3 AND 300
                ELSE false
            END
            OR checkout_log_amount_exact(btrim(ptext, ' ')))
$$;

-- Rule 2: the amount of one text of workbook row prow, or null for an empty text; raises the message
-- of rule 4 for any other text.
CREATE OR REPLACE FUNCTION checkout_log_amount(ptext text, prow bigint)
RETURNS double precision
LANGUAGE sql
STABLE
AS $$
    SELECT CASE
        WHEN ptext IS NULL OR ptext = '' THEN NULL
        WHEN checkout_log_is_amount(ptext) THEN replace(ptext, ',', '.')::double precision
        ELSE checkout_log_bad_value(prow, 6, ptext)::double precision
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

-- Whether the digits pfraction of a fraction of a second round to 0 microseconds (time input rounds
-- the fraction to the nearest microsecond; 0.0000005 is read as a double just below one half).
CREATE OR REPLACE FUNCTION checkout_log_no_microsecond(pfraction text)
RETURNS boolean
LANGUAGE sql
IMMUTABLE
AS $$
    SELECT left(pfraction || '000000', 6) = '000000' AND rpad(substr(pfraction, 7), 3, '0') COLLATE "C" <= '500'
$$;

-- The time of day as PostgreSQL reads it: hours ph, minutes pm up to 59, seconds ps up to 60 (60 is
-- the next minute), and the whole at most 24:00:00; pfraction holds the digits of the fraction of a
-- second, which counts when it rounds to at least one microsecond.
CREATE OR REPLACE FUNCTION checkout_log_time_fits(ph integer, pm integer, ps integer, pfraction text)
RETURNS boolean
LANGUAGE sql
IMMUTABLE
AS $$
    SELECT pm <= 59
       AND CASE
               WHEN ph <= 23 AND ps <= 59 OR ph <= 22 AND ps = 60 THEN true
               WHEN ph = 23 AND ps = 60 THEN pm < 59 OR checkout_log_no_microsecond(pfraction)
               WHEN ph = 24 THEN pm = 0 AND ps = 0 AND checkout_log_no_microsecond(pfraction)
               ELSE false
           END
$$;

-- Rule 3, the fields of a text of an accepted shape: year py (at least 1), month pm, day pd of that
-- month, and the time of day ptime ("" or H:mm[:ss[.fraction]], a trailing "Z" allowed).
CREATE OR REPLACE FUNCTION checkout_log_date_time_fits(py integer, pm integer, pd integer, ptime text)
RETURNS boolean
LANGUAGE sql
IMMUTABLE
AS $$
    SELECT py >= 1 AND pm BETWEEN 1 AND 12
       AND pd BETWEEN 1 AND (ARRAY[31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31])[pm]
                            + (pm = 2 AND py % 4 = 0 AND (py % 100 <> 0 OR py % 400 = 0))::integer
       AND (ptime = ''
            OR checkout_log_time_fits(split_part(ptime, ':', 1)::integer,
                                      left(split_part(ptime, ':', 2), 2)::integer,
                                      coalesce(nullif(left(split_part(ptime, ':', 3), 2), '')::integer, 0),
                                      rtrim(substr(split_part(ptime, ':', 3), 4), 'Z')))
$$;

-- Rule 3 as a test on the text s (blanks around it dropped): whether replace(s, ',', '.')::timestamp
-- succeeds under DateStyle DMY. The shape must be one of the accepted ones; then the fields must make
-- a date and time that exist. One SQL expression, so that the planner inlines it.
CREATE OR REPLACE FUNCTION checkout_log_is_timestamp(s text)
RETURNS boolean
LANGUAGE sql
IMMUTABLE
AS $$
    SELECT translate(s, '123456789', '000000000') = ANY (checkout_log_timestamp_shapes())
       AND CASE
               WHEN substr(s, 5, 1) = '-'
                   THEN checkout_log_date_time_fits(substr(s, 1, 4)::integer, substr(s, 6, 2)::integer,
                                                    substr(s, 9, 2)::integer, substr(s, 12))
               ELSE checkout_log_date_time_fits(left(split_part(s, '.', 3), 4)::integer,
                                                split_part(s, '.', 2)::integer,
                                                split_part(s, '.', 1)::integer, split_part(s, ' ', 2))
           END
$$;

-- Rule 3: the date-time of one text of workbook row prow, column pcolumn (9 or 10), or null for an
-- empty text; raises the message of rule 4 for a text whose shape is not an accepted one. The cast
-- reads the text under DateStyle DMY (set by o_checkout_log_ins): dd.MM.yyyy as day, month, year and
-- ISO dates as themselves; a trailing "Z" is ignored (the values are UTC). A text of an accepted shape
-- that names no real moment (31.02, 25:00) makes the cast fail; o_checkout_log_ins then finds it with
-- checkout_log_is_timestamp (the full test costs more than the cast, so the pass only tests shapes).
CREATE OR REPLACE FUNCTION checkout_log_timestamp(ptext text, prow bigint, pcolumn integer)
RETURNS timestamp
LANGUAGE sql
STABLE
AS $$
    SELECT CASE
        WHEN ptext IS NULL OR ptext = '' THEN NULL
        WHEN translate(btrim(ptext), '123456789', '000000000') = ANY (checkout_log_timestamp_shapes())
            THEN replace(ptext, ',', '.')::timestamp
        ELSE checkout_log_bad_value(prow, pcolumn, ptext)::timestamp
    END
$$;

-- The message for an element of the report that is not a JSON object (pkind: what it is instead).
CREATE OR REPLACE FUNCTION checkout_log_not_an_object(prow bigint, pkind text)
RETURNS jsonb
LANGUAGE plpgsql
STABLE
AS $$
BEGIN
    RAISE EXCEPTION 'Raportul Checkout trebuie sa fie un tablou JSON de obiecte: elementul randului % este %. Nu s-a preluat nici un rand.',
        prow, pkind USING ERRCODE = 'invalid_parameter_value';
END;
$$;

-- work_mem: see rule 7. DateStyle DMY for rule 3.
CREATE OR REPLACE FUNCTION o_checkout_log_ins(pjsoncheckout text)
RETURNS void
LANGUAGE plpgsql
SET datestyle = 'ISO, DMY'
SET work_mem = '256MB'
AS $$
DECLARE
    vjson json;
    vrow bigint;
    vcolumn integer;
    vvalue text;
    vstate text;
    vmessage text;
BEGIN
    PERFORM o_checkout_call_bounds(); -- a vanished client does not hold the lock for long (call-bounds.sql)
    -- Rule 5: a snapshot older than the lock would not see the rows stored by the call before.
    IF current_setting('transaction_isolation') <> 'read committed' THEN
        RAISE EXCEPTION 'Raportul Checkout se preia doar intr-o tranzactie READ COMMITTED (nivelul implicit), nu %: altfel nu s-ar vedea randurile preluate intre timp de alta sesiune. Nu s-a preluat nici un rand.',
            upper(current_setting('transaction_isolation'))
            USING ERRCODE = 'invalid_transaction_state';
    END IF;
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
    PERFORM pg_advisory_xact_lock(4788005276700405505); -- 0x4272696E646C6F01: Checkout import

    BEGIN
        -- One pass over the report: each element is read as jsonb once and each of its values taken
        -- out once (the subqueries are kept apart by OFFSET 0, so that nothing is computed again for
        -- every use; faster than json_to_recordset, which builds a hash table per object); the values
        -- are tested and converted in row, then column order, and the first refused value or
        -- non-object element raises its message.
        WITH report AS MATERIALIZED (
            SELECT nullif(r.action_type, '') AS action_type,
                   nullif(r.payment_id, '') AS payment_id,
                   nullif(r.holding_currency, '') AS holding_currency,
                   nullif(r.breakdown_type, '') AS breakdown_type,
                   checkout_log_amount(r.holding_currency_amount, r.n + 1) AS holding_currency_amount,
                   nullif(r.udf_2, '') AS udf_2,
                   nullif(r.udf_3, '') AS udf_3,
                   checkout_log_timestamp(r.requested_on_utc, r.n + 1, 9) AS requested_on_utc,
                   checkout_log_timestamp(r.processed_on_utc, r.n + 1, 10) AS processed_on_utc,
                   nullif(r.compania_aeriana, '') AS compania_aeriana,
                   nullif(r.nr_bilet, '') AS nr_bilet
              FROM (SELECT o.n, o.x ->> 'action_type' AS action_type, o.x ->> 'payment_id' AS payment_id,
                           o.x ->> 'holding_currency' AS holding_currency,
                           o.x ->> 'breakdown_type' AS breakdown_type,
                           o.x ->> 'holding_currency_amount' AS holding_currency_amount,
                           o.x ->> 'udf_2' AS udf_2, o.x ->> 'udf_3' AS udf_3,
                           o.x ->> 'requested_on_utc' AS requested_on_utc,
                           o.x ->> 'processed_on_utc' AS processed_on_utc,
                           o.x ->> 'compania_aeriana' AS compania_aeriana, o.x ->> 'nr_bilet' AS nr_bilet
                      FROM (SELECT e.n,
                                   CASE WHEN json_typeof(e.v) = 'object' THEN e.v::jsonb
                                        ELSE checkout_log_not_an_object(e.n + 1, json_typeof(e.v)) END AS x
                              FROM json_array_elements(vjson) WITH ORDINALITY AS e(v, n)
                            OFFSET 0) AS o
                    OFFSET 0) AS r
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
        WHEN SQLSTATE 'BRK01' OR invalid_datetime_format OR datetime_field_overflow THEN
            GET STACKED DIAGNOSTICS vstate = RETURNED_SQLSTATE, vmessage = MESSAGE_TEXT;
            -- Rule 4: an element that is not an object comes before any refused value.
            SELECT e.n + 1, json_typeof(e.v) INTO vrow, vvalue
              FROM json_array_elements(vjson) WITH ORDINALITY AS e(v, n)
             WHERE json_typeof(e.v) <> 'object'
             ORDER BY e.n LIMIT 1;
            IF vrow IS NOT NULL THEN
                PERFORM checkout_log_not_an_object(vrow, vvalue);
            END IF;
            IF vstate = 'BRK01' THEN
                RAISE EXCEPTION USING MESSAGE = vmessage, ERRCODE = 'BRK01';
            END IF;
            -- A date-time of an accepted shape that the cast refused. Every value before it passed,
            -- amounts included (their test is exact), so the first date-time that fails the full test
            -- is the one.
            SELECT r.n + 1, v.col, v.value INTO vrow, vcolumn, vvalue
              FROM ROWS FROM (json_to_recordset(vjson) AS (requested_on_utc text, processed_on_utc text))
                   WITH ORDINALITY AS r(requested_on_utc, processed_on_utc, n)
             CROSS JOIN LATERAL (VALUES (9, r.requested_on_utc), (10, r.processed_on_utc)) AS v(col, value)
             WHERE v.value <> '' AND NOT checkout_log_is_timestamp(btrim(v.value))
             ORDER BY r.n, v.col
             LIMIT 1;
            IF vrow IS NOT NULL THEN
                PERFORM checkout_log_bad_value(vrow, vcolumn, vvalue);
            END IF;
            RAISE;
    END;
END;
$$;
