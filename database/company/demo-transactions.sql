-- Checkout transactions for the demo, requested over the three weeks before 12 December 2026, a fixed
-- day, so that what the demo shows (and the users' guide's pictures, made from it) stays the same from
-- day to day; "Cauta" from 1 November 2026 lists them all: several kinds of transaction, the older ones with the KIV
-- documents generated for them by o_checkout_ins_kiv (one of them, a kind without a description in
-- log_checkout_actions, with its error text instead), the last week's not generated yet, so that
-- "Genereaza documente KIV" has work to do.
-- Loaded by scripts/demo only (the tests' databases hold no transactions of their own). Reloadable: the
-- demo transactions (payment ids pay_demo_*) and their documents are replaced, everything else is left
-- alone; document numbers simply continue.

DELETE FROM doc WHERE payment_id LIKE 'pay_demo_%'; -- their lines go with them
DELETE FROM log_checkout WHERE payment_id LIKE 'pay_demo_%';

CREATE TEMP TABLE demo_checkout (
    days_ago integer, at time, action_type text, payment_id text, holding_currency text, breakdown_type text,
    amount double precision, udf_2 text, udf_3 text, compania_aeriana text, nr_bilet text
) ON COMMIT DROP;

-- Two to three weeks ago: documents are generated for these below.
INSERT INTO demo_checkout VALUES
    (20, '09:15:00', 'Capture', 'pay_demo_0001', 'EUR', 'Gross', 250, 'Rezervare RO-100101/Bucuresti',
     'Pasager: Ion Popescu', 'TAROM', '2811234567890'),
    (20, '09:15:00', 'Capture', 'pay_demo_0001', 'EUR', 'Processing Fee', -3.75, 'Rezervare RO-100101/Bucuresti',
     'Pasager: Ion Popescu', 'TAROM', '2811234567890'),
    (18, '14:02:31', 'Capture', 'pay_demo_0002', 'RON', 'Gross', 1234.56, 'Rezervare RO-100102/Iasi',
     'Pasager: Maria Ionescu', 'Blue Air', '4752000000001'),
    (18, '14:02:31', 'Capture', 'pay_demo_0002', 'RON', 'Interchange Fee', -12.35, 'Rezervare RO-100102/Iasi',
     'Pasager: Maria Ionescu', 'Blue Air', '4752000000001'),
    (16, '18:45:10', 'Refund', 'pay_demo_0003', 'EUR', 'Gross', -120.5, 'Rezervare RO-100103/Brasov',
     'Pasager: Andrei Georgescu', 'Lufthansa', '2203000000002'),
    (15, '11:20:00', 'Chargeback', 'pay_demo_0004', 'EUR', 'Dispute Fee', -15, 'Rezervare RO-100104/Cluj',
     'Pasager: Elena Dumitrescu', 'Wizz Air', '1004000000003'),
    (14, '06:00:00', 'Payout', 'pay_demo_0005', 'EUR', 'Payout to Merchant', 1000, NULL, NULL, NULL, NULL);

-- The last week: not generated yet.
INSERT INTO demo_checkout VALUES
    (6, '08:30:12', 'Capture', 'pay_demo_0006', 'USD', 'Gross', 480, 'Rezervare RO-100106/Timisoara',
     'Pasager: Stefan Taranu', 'Turkish Airlines', '2356000000004'),
    (6, '08:30:12', 'Capture', 'pay_demo_0006', 'USD', 'Scheme Fee', -1.44, 'Rezervare RO-100106/Timisoara',
     'Pasager: Stefan Taranu', 'Turkish Airlines', '2356000000004'),
    (6, '08:30:12', 'Capture', 'pay_demo_0006', 'USD', 'Scheme Fee', -1.44, 'Rezervare RO-100106/Timisoara',
     'Pasager: Stefan Taranu', 'Turkish Airlines', '2356000000004'),
    (4, '16:05:45', 'Capture', 'pay_demo_0007', 'EUR', 'Gross', 89.99, 'Rezervare RO-100107/Constanta',
     'Pasager: Ioana Muresan', 'Ryanair', '0007000000005'),
    (3, '10:10:10', 'Refund', 'pay_demo_0008', 'RON', 'Processing Fee', -2.5, 'Rezervare RO-100108/Sibiu',
     'Pasager: Bogdan Stanescu', 'TAROM', '2818000000006'),
    (2, '21:59:59', 'Capture', 'pay_demo_0009', 'EUR', 'Gross', 312.4, 'Rezervare RO-100109/Oradea',
     'Pasager: Irina Valcea', 'Aegean', '3909000000007'),
    (1, '07:45:00', 'Payout', 'pay_demo_0010', 'EUR', 'Payout to Merchant', 750, NULL, NULL, NULL, NULL);

-- The demo's "today": days_ago counts back from it.
CREATE FUNCTION pg_temp.demo_day() RETURNS date LANGUAGE sql IMMUTABLE AS $$ SELECT date '2026-12-12' $$;

-- Stores the demo transactions requested at least (older) or less than (not older) two weeks before it.
-- Their uuid_log is made from their values rather than drawn at random, since it decides the order in
-- which the generation numbers the documents of transactions requested at the same time for the same
-- payment: the same documents get the same numbers in every demo database.
CREATE PROCEDURE pg_temp.demo_checkout_store(polder boolean) LANGUAGE sql AS $$
    INSERT INTO log_checkout (action_type, payment_id, holding_currency, breakdown_type,
                              holding_currency_amount, udf_2, udf_3, requested_on_utc, processed_on_utc,
                              compania_aeriana, nr_bilet, uuid_log)
    SELECT action_type, payment_id, holding_currency, breakdown_type, amount, udf_2, udf_3,
           pg_temp.demo_day() - days_ago + at, pg_temp.demo_day() - days_ago + at + interval '4 seconds',
           compania_aeriana, nr_bilet,
           md5(concat_ws('|', payment_id, breakdown_type, amount,
                         row_number() OVER (PARTITION BY payment_id, breakdown_type, amount)))::uuid
      FROM demo_checkout
     WHERE (days_ago >= 14) = polder;
$$;

CALL pg_temp.demo_checkout_store(true);

-- Generate the documents of the older transactions, as user demo would. Only when no transaction
-- outside the demo's waits for documents: the demo must not generate documents for rows the user
-- imported and has not generated yet.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM log_checkout
                    WHERE payment_id NOT LIKE 'pay_demo_%'
                      AND data_fin_kiv IS NULL AND tip_fin_kiv IS NULL AND nr_fin_kiv IS NULL
                      AND data_com_kiv IS NULL AND tip_com_kiv IS NULL AND nr_com_kiv IS NULL) THEN
        PERFORM o_checkout_ins_kiv('demo');
    END IF;
END;
$$;

CALL pg_temp.demo_checkout_store(false);
