-- Airline supplier invoices (FactFI): o_checkout_ins_factfi_ca and the objects only it uses.
-- Called by Brindlo as SELECT * FROM o_checkout_ins_factfi_ca(pemitent, pjsoncheckoutfactfi), both
-- arguments text. Reloadable: tables and indexes are created when missing, functions replaced.
--
-- What the function does with the workbook (one JSON object per row, every value a string):
--
--   workbook column      key               becomes
--   A  Deb Cred          deb_cred          doc.deb_cred                      (optional, at most 100)
--   B  Data CH           data_ch           doc_factfi_ca.data_ch, observations  (optional date)
--   C  Tip CH            tip_ch            doc_factfi_ca.tip_ch, observations   (optional)
--   D  Nr Ch             nr_ch             doc_factfi_ca.nr_ch, observations    (optional)
--   E  Moneda CH         moneda_ch         doc_factfi_ca.moneda_ch, observations (optional, 3 letters)
--   F  Partener CH       partener_ch       doc_factfi_ca.partener_ch, observations (optional)
--   G  Data FactFI       data_factfi       doc.data_doc                      (required date)
--   H  Nr FactFI         nr_factfi         doc_factfi_ca.nr_factfi, doc.obs_txt  (required)
--   I  Partener FactFI   partener_factfi   doc.partener                      (required, at most 100)
--   J  Moneda FactFI     moneda_factfi     doc.moneda                        (3 letters; empty: RON)
--   K  Valoare FactFI    valoare_factfi    doc.val_mon = doc.val_mon_marfa, doc_poz.pret  (required)
--   L  LOT               lot               doc_poz.detaliu_articol, doc_factfi_ca.lot (optional, 100)
--   M  Articol           articol           doc_poz.articol                   (required, at most 200)
--
-- Each new invoice is one doc row of type FACTFI with one doc_poz line (scv 1, quantity 1, unit "buc",
-- price = the value), in the name of pemitent (doc.emitent and doc.operator). Its number nr_doc is the
-- next number of the FACTFI register (doc_factfi_ca_numar: the invoices of one call are numbered one
-- after the other, no number is reused), because two airlines may well issue invoices with the same
-- number on the same day while the doc key is (data_doc, tip_doc, nr_doc).
--
-- FACTFI is a KIV document type, so other programs of the ERP make FACTFI documents too. Each call
-- starts after the greater of the register and the greatest all-digit nr_doc of type FACTFI in doc
-- (on any date): a number another program has taken is never given. Should another program commit a
-- FACTFI document with one of the call's numbers while the call runs (the same key, or the same number
-- on another date), the call takes new numbers after it and tries again, up to three times; then it
-- stops with a message and creates nothing.
--
-- The supplier's own number, the CH document and the lot are kept exactly
-- in doc_factfi_ca, one row per invoice beside its doc row, and summed up in doc.obs_txt ("FactFI <nr>;
-- CH <tip> <nr> din <data> <moneda> <partener>", cut at 200 characters) and, whole, in
-- doc_poz.detaliu_text. The workbook gives one value without VAT: it is booked as the goods value with
-- VAT 0 (val_mon_tva = 0, proc_tva = 0).
--
-- Texts: blanks, tabs, line breaks and no-break spaces around a value are ignored; a value left empty
-- is null. Dates are dd.mm.yyyy (day and month may have one digit) or ISO 8601 yyyy-mm-dd, either
-- optionally followed by a time of day (hh:mm, hh:mm:ss, with fractions of a second; ISO also with T
-- and a time zone), which is checked and dropped. Amounts are digits with "," or "." as the decimal
-- symbol, an optional sign and an optional exponent (1,5  -12.25  1E-5), no digit grouping, below
-- 10^15 in magnitude. Currency codes are three letters, stored in capitals.
--
-- Duplicates: an invoice is identified by its supplier, number and date (Partener FactFI, Nr FactFI,
-- Data FactFI, compared exactly after the blanks around them are dropped). An invoice that already
-- exists is skipped, so running the same workbook again creates nothing new. Within one workbook the
-- same invoice may appear more than once with the same values (it is created once); with different
-- values the call is rejected, since one of the rows would otherwise be lost.
--
-- All or nothing: the first fault found (the lowest row, then the leftmost column) rejects the whole
-- call with a message naming the workbook row (the first data row is 2), the column's header and the
-- value; nothing is stored. Concurrent calls are serialised on the register row, so two calls with the
-- same invoice cannot both create it. That needs each call to see what the one before it committed, so
-- the caller's transaction must be READ COMMITTED (the default, and what Brindlo uses); a REPEATABLE
-- READ or SERIALIZABLE caller is refused with a message. Returns the number of invoices created.

-- The FACTFI register: the last number given.
CREATE TABLE IF NOT EXISTS doc_factfi_ca_numar (
    id boolean PRIMARY KEY DEFAULT true CHECK (id),
    ultimul_nr bigint NOT NULL DEFAULT 0
);
INSERT INTO doc_factfi_ca_numar (id, ultimul_nr) VALUES (true, 0) ON CONFLICT (id) DO NOTHING;

-- The workbook's data of each FACTFI invoice, beside its doc row (removed with it).
CREATE TABLE IF NOT EXISTS doc_factfi_ca (
    data_doc date NOT NULL,
    tip_doc varchar(7) NOT NULL,
    nr_doc varchar(15) NOT NULL,
    partener_factfi varchar(100) NOT NULL,
    nr_factfi text NOT NULL,
    deb_cred varchar(100),
    data_ch date,
    tip_ch text,
    nr_ch text,
    moneda_ch varchar(3),
    partener_ch text,
    lot varchar(100),
    rand_fisier integer NOT NULL, -- the workbook row it came from
    emitent varchar(100) NOT NULL,
    data_ins timestamp NOT NULL DEFAULT now(),
    PRIMARY KEY (data_doc, tip_doc, nr_doc),
    FOREIGN KEY (data_doc, tip_doc, nr_doc) REFERENCES doc (data_doc, tip_doc, nr_doc)
        ON UPDATE CASCADE ON DELETE CASCADE
);
-- The no-duplicate rule: one invoice per supplier, number and date.
CREATE UNIQUE INDEX IF NOT EXISTS doc_factfi_ca_factura_uq
    ON doc_factfi_ca (partener_factfi, nr_factfi, data_doc);

-- The greatest all-digit FACTFI number in doc, found without reading the other documents.
CREATE INDEX IF NOT EXISTS doc_factfi_nr_idx ON doc ((nr_doc::numeric))
    WHERE tip_doc = 'FACTFI' AND nr_doc ~ '^[0-9]{1,15}$';

-- A cell text without the blanks around it; null when nothing is left.
CREATE OR REPLACE FUNCTION factfi_ca_text(p text)
RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$
    SELECT nullif(btrim(p, E' \t\r\n\u00a0'), '')
$$;

-- A date written dd.mm.yyyy or yyyy-mm-dd, optionally with a time of day (dropped); null when the text
-- is empty or is not such a date (31.02.2026, 12.13.2026 and 1.1.26 are not).
CREATE OR REPLACE FUNCTION factfi_ca_data(p text)
RETURNS date
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE
AS $$
DECLARE
    s text := factfi_ca_text(p);
    m text[];
    y integer;
    mo integer;
    d integer;
    dm integer; -- days in the month
BEGIN
    IF s IS NULL THEN
        RETURN NULL;
    END IF;
    m := regexp_match(s, '^(\d{1,2})\.(\d{1,2})\.(\d{4})(?: +(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?)?$');
    IF m IS NOT NULL THEN
        d := m[1]::integer;
        mo := m[2]::integer;
        y := m[3]::integer;
    ELSE
        m := regexp_match(s, '^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?(?:Z|[+-]\d{2}(?::?\d{2})?)?)?$');
        IF m IS NULL THEN
            RETURN NULL;
        END IF;
        y := m[1]::integer;
        mo := m[2]::integer;
        d := m[3]::integer;
    END IF;
    dm := CASE WHEN mo = 2 THEN CASE WHEN (y % 4 = 0 AND y % 100 <> 0) OR y % 400 = 0 THEN 29 ELSE 28 END
               WHEN mo IN (4, 6, 9, 11) THEN 30
               ELSE 31 END;
    IF y < 1 OR mo NOT BETWEEN 1 AND 12 OR d NOT BETWEEN 1 AND dm
       OR coalesce(m[4]::integer, 0) > 23 OR coalesce(m[5]::integer, 0) > 59
       OR coalesce(m[6]::integer, 0) > 59 THEN
        RETURN NULL;
    END IF;
    RETURN make_date(y, mo, d);
END;
$$;

-- An amount with "," or "." as the decimal symbol (no digit grouping); null when the text is empty or
-- is not such a number.
CREATE OR REPLACE FUNCTION factfi_ca_suma(p text)
RETURNS numeric
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE
AS $$
DECLARE
    s text := factfi_ca_text(p);
BEGIN
    IF s IS NULL OR s !~ '^[+-]?(\d+([.,]\d*)?|[.,]\d+)([eE][+-]?\d{1,3})?$' THEN
        RETURN NULL;
    END IF;
    RETURN replace(s, ',', '.')::numeric;
END;
$$;

DROP FUNCTION IF EXISTS o_checkout_ins_factfi_ca(text, text);

-- Creates the FACTFI invoices of the workbook rows in pjsoncheckoutfactfi (a JSON array of objects)
-- in the name of pemitent; returns how many were created. See the top of this file.
CREATE FUNCTION o_checkout_ins_factfi_ca(pemitent text, pjsoncheckoutfactfi text)
RETURNS integer
LANGUAGE plpgsql
AS $$
DECLARE
    v_emitent emitent.emitent%TYPE;
    v_json jsonb;
    v_rand integer;
    v_coloana integer;
    v_alt_rand integer;
    v_mesaj text;
    v_antet text;
    v_valoare text;
    v_noi integer;
    v_primul bigint;
    v_luate integer;
BEGIN
    PERFORM o_checkout_call_bounds(); -- a vanished client does not hold the lock for long (call-bounds.sql)
    -- A snapshot older than the lock would not see the invoices of the call before.
    IF current_setting('transaction_isolation') <> 'read committed' THEN
        RAISE EXCEPTION 'Facturile FactFI se creeaza doar intr-o tranzactie READ COMMITTED (nivelul implicit), nu %: altfel nu s-ar vedea facturile create intre timp de alta sesiune; nu s-a creat nici o factura FactFI',
            upper(current_setting('transaction_isolation')) USING ERRCODE = 'invalid_transaction_state';
    END IF;
    SELECT e.emitent INTO v_emitent FROM emitent e WHERE e.emitent = pemitent;
    IF v_emitent IS NULL THEN
        RAISE EXCEPTION 'Utilizatorul "%" nu exista; facturile FactFI nu au fost create', coalesce(pemitent, '')
            USING ERRCODE = 'invalid_parameter_value';
    END IF;

    BEGIN
        v_json := pjsoncheckoutfactfi::jsonb;
    EXCEPTION WHEN invalid_text_representation THEN
        RAISE EXCEPTION 'Textul JSON cu facturile FactFI nu este valid: %', SQLERRM
            USING ERRCODE = 'invalid_parameter_value';
    END;
    IF v_json IS NULL OR jsonb_typeof(v_json) <> 'array' THEN
        RAISE EXCEPTION 'Textul JSON cu facturile FactFI trebuie sa fie un tablou de obiecte, cate unul pentru fiecare rand din fisier'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    SELECT min(a.i) + 1 INTO v_rand
      FROM jsonb_array_elements(v_json) WITH ORDINALITY AS a(e, i)
     WHERE jsonb_typeof(a.e) <> 'object';
    IF v_rand IS NOT NULL THEN
        RAISE EXCEPTION 'Randul %: elementul % al textului JSON cu facturile FactFI nu este un obiect',
            v_rand, v_rand - 1 USING ERRCODE = 'invalid_parameter_value';
    END IF;

    -- One row per workbook row: the texts without their blanks and the converted values.
    IF to_regclass('pg_temp.factfi_ca_rand') IS NOT NULL THEN -- a call earlier in the same transaction
        DROP TABLE pg_temp.factfi_ca_rand;
    END IF;
    CREATE TEMP TABLE factfi_ca_rand ON COMMIT DROP AS
    SELECT (a.i + 1)::integer AS rand,
           factfi_ca_text(a.e ->> 'deb_cred') AS deb_cred,
           factfi_ca_text(a.e ->> 'data_ch') AS data_ch_text,
           factfi_ca_data(a.e ->> 'data_ch') AS data_ch,
           factfi_ca_text(a.e ->> 'tip_ch') AS tip_ch,
           factfi_ca_text(a.e ->> 'nr_ch') AS nr_ch,
           factfi_ca_text(a.e ->> 'moneda_ch') AS moneda_ch,
           factfi_ca_text(a.e ->> 'partener_ch') AS partener_ch,
           factfi_ca_text(a.e ->> 'data_factfi') AS data_factfi_text,
           factfi_ca_data(a.e ->> 'data_factfi') AS data_factfi,
           factfi_ca_text(a.e ->> 'nr_factfi') AS nr_factfi,
           factfi_ca_text(a.e ->> 'partener_factfi') AS partener_factfi,
           factfi_ca_text(a.e ->> 'moneda_factfi') AS moneda_factfi,
           factfi_ca_text(a.e ->> 'valoare_factfi') AS valoare_text,
           factfi_ca_suma(a.e ->> 'valoare_factfi') AS valoare,
           factfi_ca_text(a.e ->> 'lot') AS lot,
           factfi_ca_text(a.e ->> 'articol') AS articol
      FROM jsonb_array_elements(v_json) WITH ORDINALITY AS a(e, i);
    ANALYZE pg_temp.factfi_ca_rand;

    -- The first row with a fault, and its leftmost faulty column (1 = A .. 13 = M).
    SELECT r.rand, r.coloana, r.mesaj INTO v_rand, v_coloana, v_mesaj
      FROM (SELECT t.rand,
                   CASE WHEN length(t.deb_cred) > 100 THEN 1
                        WHEN t.data_ch_text IS NOT NULL AND t.data_ch IS NULL THEN 2
                        WHEN t.moneda_ch !~ '^[A-Za-z]{3}$' THEN 5
                        WHEN t.data_factfi IS NULL THEN 7
                        WHEN t.nr_factfi IS NULL THEN 8
                        WHEN t.partener_factfi IS NULL OR length(t.partener_factfi) > 100 THEN 9
                        WHEN t.moneda_factfi !~ '^[A-Za-z]{3}$' THEN 10
                        WHEN t.valoare IS NULL OR abs(t.valoare) >= 1e15 THEN 11
                        WHEN length(t.lot) > 100 THEN 12
                        WHEN t.articol IS NULL OR length(t.articol) > 200 THEN 13
                   END AS coloana,
                   CASE WHEN length(t.deb_cred) > 100 THEN 'are mai mult de 100 de caractere'
                        WHEN t.data_ch_text IS NOT NULL AND t.data_ch IS NULL
                            THEN 'nu este o data de forma zz.ll.aaaa sau aaaa-ll-zz'
                        WHEN t.moneda_ch !~ '^[A-Za-z]{3}$' THEN 'nu este un cod de moneda din 3 litere'
                        WHEN t.data_factfi_text IS NULL THEN 'lipseste data facturii'
                        WHEN t.data_factfi IS NULL THEN 'nu este o data de forma zz.ll.aaaa sau aaaa-ll-zz'
                        WHEN t.nr_factfi IS NULL THEN 'lipseste numarul facturii'
                        WHEN t.partener_factfi IS NULL THEN 'lipseste partenerul facturii'
                        WHEN length(t.partener_factfi) > 100 THEN 'are mai mult de 100 de caractere'
                        WHEN t.moneda_factfi !~ '^[A-Za-z]{3}$' THEN 'nu este un cod de moneda din 3 litere'
                        WHEN t.valoare_text IS NULL THEN 'lipseste valoarea facturii'
                        WHEN t.valoare IS NULL
                            THEN 'nu este o suma (cifre, cu virgula sau punct zecimal, fara separator de mii)'
                        WHEN abs(t.valoare) >= 1e15 THEN 'este prea mare (cel mult 15 cifre inainte de virgula)'
                        WHEN length(t.lot) > 100 THEN 'are mai mult de 100 de caractere'
                        WHEN t.articol IS NULL THEN 'lipseste articolul'
                        WHEN length(t.articol) > 200 THEN 'are mai mult de 200 de caractere'
                   END AS mesaj
              FROM factfi_ca_rand t) r
     WHERE r.coloana IS NOT NULL
     ORDER BY r.rand
     LIMIT 1;
    IF v_rand IS NOT NULL THEN
        v_antet := (ARRAY['Deb Cred', 'Data CH', 'Tip CH', 'Nr Ch', 'Moneda CH', 'Partener CH', 'Data FactFI',
                          'Nr FactFI', 'Partener FactFI', 'Moneda FactFI', 'Valoare FactFI', 'LOT',
                          'Articol'])[v_coloana];
        v_valoare := coalesce(v_json -> (v_rand - 2) ->> (ARRAY['deb_cred', 'data_ch', 'tip_ch', 'nr_ch', 'moneda_ch',
                                                                'partener_ch', 'data_factfi', 'nr_factfi',
                                                                'partener_factfi', 'moneda_factfi', 'valoare_factfi',
                                                                'lot', 'articol'])[v_coloana], '');
        RAISE EXCEPTION 'Randul %, coloana "%", valoarea "%": %; nu s-a creat nici o factura FactFI',
            v_rand, v_antet, v_valoare, v_mesaj USING ERRCODE = 'invalid_parameter_value';
    END IF;

    -- The same invoice twice in the workbook must carry the same values.
    SELECT r.rand, r.primul, r.nr_factfi, r.partener_factfi, r.data_factfi
      INTO v_rand, v_alt_rand, v_valoare, v_antet, v_mesaj
      FROM (SELECT t.rand, t.nr_factfi, t.partener_factfi, to_char(t.data_factfi, 'DD.MM.YYYY') AS data_factfi,
                   first_value(t.rand) OVER w AS primul,
                   jsonb_build_array(t.deb_cred, t.data_ch, t.tip_ch, t.nr_ch, upper(t.moneda_ch), t.partener_ch,
                                     upper(t.moneda_factfi), t.valoare, t.lot, t.articol) AS valori,
                   first_value(jsonb_build_array(t.deb_cred, t.data_ch, t.tip_ch, t.nr_ch, upper(t.moneda_ch),
                                                 t.partener_ch, upper(t.moneda_factfi), t.valoare, t.lot,
                                                 t.articol)) OVER w AS valori_primul
              FROM factfi_ca_rand t
            WINDOW w AS (PARTITION BY t.partener_factfi, t.nr_factfi, t.data_factfi ORDER BY t.rand)) r
     WHERE r.valori IS DISTINCT FROM r.valori_primul
     ORDER BY r.rand
     LIMIT 1;
    IF v_rand IS NOT NULL THEN
        RAISE EXCEPTION 'Randul %, coloana "Nr FactFI", valoarea "%": factura partenerului "%" din % apare si in randul %, cu alte valori; nu s-a creat nici o factura FactFI',
            v_rand, v_valoare, v_antet, v_mesaj, v_alt_rand USING ERRCODE = 'invalid_parameter_value';
    END IF;

    -- Serialise with other calls before looking for invoices that exist already.
    PERFORM 1 FROM doc_factfi_ca_numar WHERE id FOR UPDATE;

    IF to_regclass('pg_temp.factfi_ca_nou') IS NOT NULL THEN -- a call earlier in the same transaction
        DROP TABLE pg_temp.factfi_ca_nou;
    END IF;
    CREATE TEMP TABLE factfi_ca_nou ON COMMIT DROP AS
    SELECT t.*, row_number() OVER (ORDER BY t.rand) AS k,
           CASE WHEN coalesce(t.tip_ch, t.nr_ch, t.data_ch_text, t.moneda_ch, t.partener_ch) IS NOT NULL
                THEN 'CH ' || concat_ws(' ', t.tip_ch, t.nr_ch, 'din ' || to_char(t.data_ch, 'DD.MM.YYYY'),
                                        upper(t.moneda_ch), t.partener_ch)
           END AS ch
      FROM (SELECT DISTINCT ON (t.partener_factfi, t.nr_factfi, t.data_factfi) t.*
              FROM factfi_ca_rand t
             ORDER BY t.partener_factfi, t.nr_factfi, t.data_factfi, t.rand) t
     WHERE NOT EXISTS (SELECT 1 FROM doc_factfi_ca f
                        WHERE f.partener_factfi = t.partener_factfi
                          AND f.nr_factfi = t.nr_factfi
                          AND f.data_doc = t.data_factfi
                        OFFSET 0);
    -- OFFSET 0 keeps the lookup a probe of the unique index for each row. As a join, the planner would
    -- trust the statistics of doc_factfi_ca, which lag behind right after a big import (a second
    -- import before autovacuum analysed the table scanned it once for each row).
    GET DIAGNOSTICS v_noi = ROW_COUNT;
    IF v_noi = 0 THEN
        RETURN 0;
    END IF;

    FOR v_incercare IN 1..3 LOOP
        BEGIN
            -- The numbers after both the register and every FACTFI number in doc.
            UPDATE doc_factfi_ca_numar
               SET ultimul_nr = greatest(ultimul_nr,
                                         coalesce((SELECT max(d.nr_doc::numeric) FROM doc d
                                                    WHERE d.tip_doc = 'FACTFI' AND d.nr_doc ~ '^[0-9]{1,15}$'),
                                                  0)::bigint) + v_noi
             WHERE id
            RETURNING ultimul_nr - v_noi INTO v_primul;

            INSERT INTO doc (data_doc, tip_doc, nr_doc, partener, deb_cred, val_mon, val_mon_tva, val_mon_marfa, moneda,
                             obs_txt, emitent, operator)
            SELECT n.data_factfi, 'FACTFI', (v_primul + n.k)::text, n.partener_factfi, n.deb_cred, n.valoare, 0,
                   n.valoare, coalesce(upper(n.moneda_factfi), 'RON'),
                   left(concat_ws('; ', 'FactFI ' || n.nr_factfi, n.ch), 200), v_emitent, v_emitent
              FROM factfi_ca_nou n;

            INSERT INTO doc_poz (data_doc, tip_doc, nr_doc, scv, articol, cant, um, pret, proc_tva, detaliu_articol,
                                 detaliu_text)
            SELECT n.data_factfi, 'FACTFI', (v_primul + n.k)::text, 1, n.articol, 1, 'buc', n.valoare, 0, n.lot,
                   concat_ws('; ', 'FactFI ' || n.nr_factfi, n.ch)
              FROM factfi_ca_nou n;

            INSERT INTO doc_factfi_ca (data_doc, tip_doc, nr_doc, partener_factfi, nr_factfi, deb_cred, data_ch, tip_ch,
                                       nr_ch, moneda_ch, partener_ch, lot, rand_fisier, emitent)
            SELECT n.data_factfi, 'FACTFI', (v_primul + n.k)::text, n.partener_factfi, n.nr_factfi, n.deb_cred,
                   n.data_ch, n.tip_ch, n.nr_ch, upper(n.moneda_ch), n.partener_ch, n.lot, n.rand, v_emitent
              FROM factfi_ca_nou n;

            -- Another program may have committed a FACTFI document with one of these numbers on
            -- another date meanwhile (on the same date the key of doc refuses ours).
            SELECT count(*) INTO v_luate FROM doc d
             WHERE d.tip_doc = 'FACTFI' AND d.nr_doc ~ '^[0-9]{1,15}$'
               AND d.nr_doc::numeric BETWEEN v_primul + 1 AND v_primul + v_noi;
            IF v_luate > v_noi THEN
                RAISE EXCEPTION USING ERRCODE = 'unique_violation', TABLE = 'doc';
            END IF;
            RETURN v_noi;
        EXCEPTION WHEN unique_violation THEN
            GET STACKED DIAGNOSTICS v_mesaj = TABLE_NAME;
            IF v_mesaj IS DISTINCT FROM 'doc' THEN
                RAISE;
            END IF;
            -- Numbers taken by another program: everything of this try is undone; try after them.
        END;
    END LOOP;
    RAISE EXCEPTION 'Alt program a creat in acelasi timp facturi FACTFI cu numerele alese, de trei ori la rand; nu s-a creat nici o factura FactFI. Incercati din nou.'
        USING ERRCODE = 'unique_violation';
END;
$$;
