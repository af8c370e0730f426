-- A few Checkout transactions for the demo, dated within the last three weeks so that the transaction
-- window's default start date lists them: one with its generated documents, one whose generation
-- failed, some not generated yet, and one kind without a description.
-- Loaded by scripts/demo only (the tests' database holds no transactions of its own). Reloadable: the
-- demo transactions and documents are replaced, everything else is left alone.

DELETE FROM log_checkout WHERE payment_id LIKE 'pay_demo_%';
DELETE FROM doc WHERE nr_doc LIKE 'CKO-DEMO-%';

INSERT INTO doc (data_doc, tip_doc, nr_doc, partener, deb_cred, val_mon, moneda, curs, conts_doc,
                 conta_doc, obs_txt, nr_nir_client, reprezentind, payment_id, da_nu_direct, emitent,
                 operator)
VALUES (current_date - 12, 'EXB', 'CKO-DEMO-1', 'Checkout Ltd', 'Incasare', 250, 'EUR', 4.9750, '5124',
        '461', 'Incasare card rezervare REZ-1001', 'REZ-1001', 'Bilet TAROM 281-1234567890',
        'pay_demo_0001', false, 'demo', 'demo');

INSERT INTO doc (data_doc, tip_doc, nr_doc, partener, val_mon, val_mon_tva, val_mon_marfa, moneda, curs,
                 conts_doc, conta_doc, da_nu_contare, da_nu_decl394, da_nu_jurnal_tva, obs_txt,
                 nr_nir_client, reprezentind, payment_id, emitent, operator)
VALUES (current_date - 12, 'FACT', 'CKO-DEMO-2', 'Ion Popescu', 250, 0, 250, 'EUR', 4.9750, '4111',
        '704', false, true, false, 'Factura rezervare REZ-1001', 'REZ-1001',
        'Bilet TAROM 281-1234567890', 'pay_demo_0001', 'demo', 'demo');

INSERT INTO doc_poz (data_doc, tip_doc, nr_doc, scv, articol, cant, um, pret, proc_tva, detaliu_articol,
                     detaliu_text, activitate, loc)
VALUES (current_date - 12, 'FACT', 'CKO-DEMO-2', 1, 'Bilet avion OTP-CDG', 1, 'buc', 230, 0,
        'TAROM 281-1234567890', 'Pasager Ion Popescu', 'Turism', 'Sediu central'),
       (current_date - 12, 'FACT', 'CKO-DEMO-2', 2, 'Taxa servicii agentie', 1, 'buc', 20, 0,
        NULL, NULL, 'Turism', 'Sediu central');

INSERT INTO log_checkout (action_type, payment_id, holding_currency, breakdown_type,
                          holding_currency_amount, udf_2, udf_3, requested_on_utc, processed_on_utc,
                          compania_aeriana, nr_bilet, err_ins_kiv, data_fin_kiv, tip_fin_kiv, nr_fin_kiv,
                          data_com_kiv, tip_com_kiv, nr_com_kiv)
VALUES ('Capture', 'pay_demo_0001', 'EUR', 'Gross', 250, 'REZ-1001', 'Ion Popescu',
        current_date - 12 + time '09:15:00', current_date - 12 + time '09:15:04', 'TAROM',
        '281-1234567890', NULL, current_date - 12, 'EXB', 'CKO-DEMO-1', current_date - 12, 'FACT',
        'CKO-DEMO-2'),
       ('Capture', 'pay_demo_0001', 'EUR', 'Processing Fee', -3.75, 'REZ-1001', 'Ion Popescu',
        current_date - 12 + time '09:15:00', current_date - 12 + time '09:15:04', 'TAROM',
        '281-1234567890', NULL, NULL, NULL, NULL, NULL, NULL, NULL),
       ('Refund', 'pay_demo_0002', 'EUR', 'Gross', -120.5, 'REZ-1002', 'Maria Ionescu',
        current_date - 8 + time '14:02:31', current_date - 8 + time '14:02:35', 'Blue Air',
        '475-2000000001', 'Nu exista factura pentru rezervarea REZ-1002', NULL, NULL, NULL, NULL, NULL,
        NULL),
       ('Capture', 'pay_demo_0003', 'EUR', 'Gross', 1234.567, 'REZ-1003', 'Andrei Georgescu',
        current_date - 5 + time '18:45:10', current_date - 5 + time '18:45:12', 'Lufthansa',
        '220-3000000002', NULL, NULL, NULL, NULL, NULL, NULL, NULL),
       ('Capture', 'pay_demo_0003', 'EUR', 'Rolling Reserve', -61.73, 'REZ-1003', 'Andrei Georgescu',
        current_date - 5 + time '18:45:10', current_date - 5 + time '18:45:12', 'Lufthansa',
        '220-3000000002', NULL, NULL, NULL, NULL, NULL, NULL, NULL),
       ('Payout', 'pay_demo_0004', 'EUR', 'Payout to Merchant', 1000, NULL, NULL,
        current_date - 3 + time '06:00:00', current_date - 3 + time '06:30:00', NULL, NULL, NULL, NULL,
        NULL, NULL, NULL, NULL, NULL);
