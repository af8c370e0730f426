-- Fills log_checkout with :rows transactions requested over the 30 days before today, for measuring
-- the transaction list. Run on a database made from database/company/schema.sql:
--   psql -v rows=1000000 -f bench/checkout-transactions.sql
TRUNCATE log_checkout;
INSERT INTO log_checkout_actions (action_type, breakdown_type, actiune) VALUES
    ('Capture', 'Gross', 'Incasare card'), ('Refund', 'Gross', 'Restituire card'),
    ('Capture', 'Processing Fee', 'Comision procesare'), ('Payout', 'Payout to Merchant', 'Virament')
ON CONFLICT DO NOTHING;
INSERT INTO log_checkout (action_type, payment_id, holding_currency, breakdown_type, holding_currency_amount,
                          udf_2, udf_3, requested_on_utc, processed_on_utc, compania_aeriana, nr_bilet,
                          err_ins_kiv, data_fin_kiv, tip_fin_kiv, nr_fin_kiv, data_com_kiv, tip_com_kiv,
                          nr_com_kiv)
SELECT (ARRAY['Capture', 'Refund', 'Capture', 'Payout'])[1 + g % 4],
       'pay_' || md5(g::text),
       (ARRAY['EUR', 'RON', 'USD'])[1 + g % 3],
       (ARRAY['Gross', 'Gross', 'Processing Fee', 'Payout to Merchant', 'Scheme Fee'])[1 + g % 5],
       round((random() * 5000)::numeric, 2)::float8,
       'REZ' || (100000 + g % 900000),
       CASE WHEN g % 3 = 0 THEN NULL ELSE 'client ' || g % 1000 END,
       ts, ts + interval '3 minutes',
       (ARRAY['TAROM', 'Blue Air', 'Wizz Air', NULL])[1 + g % 4],
       CASE WHEN g % 2 = 0 THEN '281' || lpad((g % 10000000)::text, 10, '0') END,
       CASE WHEN g % 50 = 0 THEN 'Partenerul nu exista in KIV' END,
       CASE WHEN g % 10 = 1 THEN ts::date END, CASE WHEN g % 10 = 1 THEN 'OP' END,
       CASE WHEN g % 10 = 1 THEN 'F' || g END,
       CASE WHEN g % 10 = 1 THEN ts::date END, CASE WHEN g % 10 = 1 THEN 'FACT' END,
       CASE WHEN g % 10 = 1 THEN 'C' || g END
FROM generate_series(1, :rows) g,
     LATERAL (SELECT current_date - interval '30 days' + (g::float8 / :rows) * interval '29 days' AS ts) t;
ANALYZE log_checkout;
