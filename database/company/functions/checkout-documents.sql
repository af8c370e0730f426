-- Generating the KIV documents of the imported Checkout transactions: o_checkout_ins_kiv(pemitent).
-- Called by Brindlo as SELECT * FROM o_checkout_ins_kiv(:pemitent) with the logged-in user's name.
-- Reloadable: every object of this file is created when missing or replaced.
--
-- Which transactions: every log_checkout row that has no documents yet (all six document keys null),
-- whatever its date. Rows whose earlier run failed (err_ins_kiv set) are retried; rows that have
-- documents are never touched again, so running the function twice never makes a document twice.
--
-- For each of them, two documents in the name of pemitent (doc.emitent and doc.operator):
-- * a financial document (doc), the money movement on the Checkout account:
--     tip_doc 'CKOINC' (incasare, a receipt) when the amount is zero or more,
--             'CKOPLT' (plata, a payment) when it is negative;
--     deb_cred 'Incasare Checkout' / 'Plata Checkout'; val_mon the absolute amount;
--     conts_doc '5125' (sume in curs de decontare: the money held by Checkout),
--     conta_doc '461' (debitori diversi) for receipts, '401' (furnizori) for payments;
--     da_nu_direct false.
-- * a commercial document (doc) with one line (doc_poz, scv 1), the service the transaction is for:
--     tip_doc 'CKOCOM'; val_mon and val_mon_marfa the signed amount, val_mon_tva 0;
--     conts_doc '4111' (clienti), conta_doc '704' (venituri din servicii); the checks
--     da_nu_contare, da_nu_decl394, da_nu_jurnal_tva false;
--     the line: articol = the description of the transaction's (action_type, breakdown_type) pair in
--     log_checkout_actions.actiune; cant 1 (-1 for a negative amount, a storno line); um 'buc';
--     pret the absolute amount; proc_tva 0 (payment services are VAT-exempt); detaliu_articol the
--     airline and ticket; detaliu_text the UDF 3 text (the passenger).
--   Both documents: data_doc the date of processed_on_utc (requested_on_utc when that is missing);
--   partener 'Checkout'; moneda the holding currency in capitals; curs 1 for RON, else null (the rate
--   of the day is KIV's to fill in); payment_id the payment id; nr_nir_client the UDF 2 text (the
--   booking); reprezentind the article (first 50 characters); obs_txt "Bilet <nr_bilet> <airline>;
--   <action>/<breakdown>" (first 200 characters).
-- The keys of both documents are written into the transaction's row and its err_ins_kiv is cleared.
--
-- Document numbers: per document type, from checkout_doc_numar (the last number given); a new type
-- starts after the greatest all-digit nr_doc already in doc for that type. Numbers are given in the
-- order of requested_on_utc, payment_id within one run.
--
-- Failures of one transaction: when a rule below fails, the transaction gets the Romanian texts of
-- every failed rule in err_ins_kiv (separated by "; ") and no documents, and the others go on:
-- an unknown user (pemitent not in emitent), no article for the action/breakdown pair, no amount,
-- no date, a currency that is not three letters, a payment id longer than 50 characters, an article
-- longer than 200 characters.
--
-- Concurrency: one run at a time (transaction advisory lock): a second session waits for the first to
-- commit and then finds its transactions done. The number counters are row-locked as well, so other
-- writers of the same document types cannot take the same number. Finding the first run's work done
-- needs a snapshot taken after the lock, so the caller's transaction must be READ COMMITTED (the
-- default, and what Brindlo uses); a REPEATABLE READ or SERIALIZABLE caller is refused with a message.
-- The lock's key is the fixed bigint 4788005276700405506 (0x4272696E646C6F02: the letters "Brindlo"
-- and 02), not a hash of a name, which would share its space with other programs' advisory locks
-- (0x...01 is the Checkout import's, in checkout-import.sql).

CREATE TABLE IF NOT EXISTS checkout_doc_numar (
    tip_doc varchar(7) PRIMARY KEY,
    ultimul_nr bigint NOT NULL
);

CREATE OR REPLACE FUNCTION o_checkout_ins_kiv(pemitent text)
RETURNS void
LANGUAGE plpgsql
AS $$
DECLARE
    vuser_known boolean;
BEGIN
    PERFORM o_checkout_call_bounds(); -- a vanished client does not hold the lock for long (call-bounds.sql)
    IF current_setting('transaction_isolation') <> 'read committed' THEN
        RAISE EXCEPTION 'Documentele KIV se genereaza doar intr-o tranzactie READ COMMITTED (nivelul implicit), nu %: altfel nu s-ar vedea documentele generate intre timp de alta sesiune. Nu s-a generat nici un document.',
            upper(current_setting('transaction_isolation')) USING ERRCODE = 'invalid_transaction_state';
    END IF;
    PERFORM pg_advisory_xact_lock(4788005276700405506); -- 0x4272696E646C6F02: document generation

    vuser_known := EXISTS (SELECT 1 FROM emitent WHERE emitent = pemitent);

    IF to_regclass('pg_temp.checkout_kiv_work') IS NOT NULL THEN
        DROP TABLE pg_temp.checkout_kiv_work;
    END IF;
    CREATE TEMP TABLE checkout_kiv_work ON COMMIT DROP AS
    SELECT l.uuid_log, l.action_type, l.breakdown_type, l.payment_id, l.holding_currency_amount AS suma,
           upper(l.holding_currency) AS moneda, l.udf_2, l.udf_3, l.compania_aeriana, l.nr_bilet,
           l.requested_on_utc, coalesce(l.processed_on_utc, l.requested_on_utc)::date AS data_doc,
           a.actiune AS articol,
           nullif(concat_ws('; ',
               CASE WHEN NOT vuser_known THEN
                   format('Utilizatorul "%s" nu exista in tabela emitent', pemitent) END,
               CASE WHEN a.actiune IS NULL OR btrim(a.actiune) = '' THEN
                   format('Nu exista articol pentru actiunea "%s" / "%s" in log_checkout_actions',
                          l.action_type, l.breakdown_type) END,
               CASE WHEN length(a.actiune) > 200 THEN
                   'Articolul are peste 200 de caractere' END,
               CASE WHEN l.holding_currency_amount IS NULL THEN
                   'Tranzactia nu are suma (Holding Currency Amount)' END,
               CASE WHEN coalesce(l.processed_on_utc, l.requested_on_utc) IS NULL THEN
                   'Tranzactia nu are data (Processed On UTC / Requested On UTC)' END,
               CASE WHEN l.holding_currency IS NULL OR l.holding_currency !~ '^[A-Za-z]{3}$' THEN
                   format('Moneda "%s" nu este un cod de trei litere', l.holding_currency) END,
               CASE WHEN length(l.payment_id) > 50 THEN
                   'Payment ID are peste 50 de caractere' END
           ), '') AS eroare,
           NULL::varchar(7) AS tip_fin, NULL::bigint AS nr_fin, NULL::bigint AS nr_com
      FROM log_checkout l
      LEFT JOIN log_checkout_actions a
        ON a.action_type = l.action_type AND a.breakdown_type = l.breakdown_type
     WHERE l.data_fin_kiv IS NULL AND l.tip_fin_kiv IS NULL AND l.nr_fin_kiv IS NULL
       AND l.data_com_kiv IS NULL AND l.tip_com_kiv IS NULL AND l.nr_com_kiv IS NULL;

    -- Transactions that fail a rule: the texts, no documents.
    UPDATE log_checkout l
       SET err_ins_kiv = w.eroare
      FROM checkout_kiv_work w
     WHERE l.uuid_log = w.uuid_log AND w.eroare IS NOT NULL
       AND l.err_ins_kiv IS DISTINCT FROM w.eroare;
    DELETE FROM checkout_kiv_work WHERE eroare IS NOT NULL;

    UPDATE checkout_kiv_work SET tip_fin = CASE WHEN suma >= 0 THEN 'CKOINC' ELSE 'CKOPLT' END;

    -- Counters of the types used, created on first use after the numbers already in doc.
    INSERT INTO checkout_doc_numar (tip_doc, ultimul_nr)
    SELECT t.tip_doc,
           coalesce((SELECT max(d.nr_doc::numeric) FROM doc d
                      WHERE d.tip_doc = t.tip_doc AND d.nr_doc ~ '^[0-9]{1,15}$'), 0)::bigint
      FROM (VALUES ('CKOINC'), ('CKOPLT'), ('CKOCOM')) AS t(tip_doc)
     WHERE NOT EXISTS (SELECT 1 FROM checkout_doc_numar n WHERE n.tip_doc = t.tip_doc)
    ON CONFLICT (tip_doc) DO NOTHING;

    -- Take a block of numbers per type (the row lock on the counter holds until commit) and give them
    -- out in request order.
    WITH needed AS (
        SELECT tip_fin AS tip_doc, count(*) AS n FROM checkout_kiv_work GROUP BY tip_fin
        UNION ALL
        SELECT 'CKOCOM', count(*) FROM checkout_kiv_work HAVING count(*) > 0
    ),
    taken AS (
        UPDATE checkout_doc_numar c
           SET ultimul_nr = c.ultimul_nr + needed.n
          FROM needed
         WHERE c.tip_doc = needed.tip_doc
        RETURNING c.tip_doc, c.ultimul_nr - needed.n AS before
    ),
    ordered AS (
        SELECT w.uuid_log,
               (SELECT before FROM taken WHERE taken.tip_doc = w.tip_fin)
                   + row_number() OVER (PARTITION BY w.tip_fin
                                        ORDER BY w.requested_on_utc, w.payment_id, w.uuid_log) AS nr_fin,
               (SELECT before FROM taken WHERE taken.tip_doc = 'CKOCOM')
                   + row_number() OVER (ORDER BY w.requested_on_utc, w.payment_id, w.uuid_log) AS nr_com
          FROM checkout_kiv_work w
    )
    UPDATE checkout_kiv_work w
       SET nr_fin = o.nr_fin, nr_com = o.nr_com
      FROM ordered o
     WHERE w.uuid_log = o.uuid_log;

    INSERT INTO doc (data_doc, tip_doc, nr_doc, partener, deb_cred, val_mon, moneda, curs, conts_doc,
                     conta_doc, da_nu_direct, obs_txt, nr_nir_client, reprezentind, payment_id, emitent,
                     operator)
    SELECT w.data_doc, w.tip_fin, w.nr_fin::text, 'Checkout',
           CASE WHEN w.tip_fin = 'CKOINC' THEN 'Incasare Checkout' ELSE 'Plata Checkout' END,
           abs(w.suma), w.moneda, CASE WHEN w.moneda = 'RON' THEN 1 END, '5125',
           CASE WHEN w.tip_fin = 'CKOINC' THEN '461' ELSE '401' END, false,
           left(concat_ws('; ', nullif(concat_ws(' ', 'Bilet', w.nr_bilet, w.compania_aeriana), 'Bilet'),
                          concat_ws('/', w.action_type, w.breakdown_type)), 200),
           w.udf_2, left(w.articol, 50), w.payment_id, pemitent, pemitent
      FROM checkout_kiv_work w;

    INSERT INTO doc (data_doc, tip_doc, nr_doc, partener, val_mon, val_mon_tva, val_mon_marfa, moneda, curs,
                     conts_doc, conta_doc, da_nu_contare, da_nu_decl394, da_nu_jurnal_tva, obs_txt,
                     nr_nir_client, reprezentind, payment_id, emitent, operator)
    SELECT w.data_doc, 'CKOCOM', w.nr_com::text, 'Checkout', w.suma, 0, w.suma, w.moneda,
           CASE WHEN w.moneda = 'RON' THEN 1 END, '4111', '704', false, false, false,
           left(concat_ws('; ', nullif(concat_ws(' ', 'Bilet', w.nr_bilet, w.compania_aeriana), 'Bilet'),
                          concat_ws('/', w.action_type, w.breakdown_type)), 200),
           w.udf_2, left(w.articol, 50), w.payment_id, pemitent, pemitent
      FROM checkout_kiv_work w;

    INSERT INTO doc_poz (data_doc, tip_doc, nr_doc, scv, articol, cant, um, pret, proc_tva, detaliu_articol,
                         detaliu_text)
    SELECT w.data_doc, 'CKOCOM', w.nr_com::text, 1, w.articol, CASE WHEN w.suma < 0 THEN -1 ELSE 1 END,
           'buc', abs(w.suma), 0, left(nullif(concat_ws(' ', w.compania_aeriana, w.nr_bilet), ''), 100),
           w.udf_3
      FROM checkout_kiv_work w;

    UPDATE log_checkout l
       SET data_fin_kiv = w.data_doc, tip_fin_kiv = w.tip_fin, nr_fin_kiv = w.nr_fin::text,
           data_com_kiv = w.data_doc, tip_com_kiv = 'CKOCOM', nr_com_kiv = w.nr_com::text,
           err_ins_kiv = NULL
      FROM checkout_kiv_work w
     WHERE l.uuid_log = w.uuid_log;

    DROP TABLE pg_temp.checkout_kiv_work;
END;
$$;
