-- Demo content of the company database kiv_demo. Reloadable: existing demo rows are brought back to
-- these values, other rows are left alone.

-- User demo logs in with password demo (company "Demo"); user contabil logs in with password parola
-- (company "Demo SHA2", whose directory row stores SHA-256 digests).
INSERT INTO emitent (emitent, emitent_corect, operator_parola, eu_punct_lucru, moneda, lang,
                     este_emitent, este_operator)
VALUES ('demo', 'Utilizator demo', 'demo', 'Sediu central', 'RON', 'ro', true, true),
       ('contabil', 'Contabil demo', encode(sha256(convert_to('parola', 'UTF8')), 'hex'),
        'Punct de lucru 1', 'RON', 'ro', true, true)
ON CONFLICT (emitent) DO UPDATE
    SET emitent_corect = EXCLUDED.emitent_corect,
        operator_parola = EXCLUDED.operator_parola,
        eu_punct_lucru = EXCLUDED.eu_punct_lucru;

DELETE FROM aplicatie_mob_emitent
 WHERE emitent IN ('demo', 'contabil') AND lower(aplicatie_mob) = 'brindlo';
INSERT INTO aplicatie_mob_emitent (aplicatie_mob, emitent, rol)
VALUES ('Brindlo', 'demo', 'admin'),
       ('Brindlo', 'contabil', 'contabil');

INSERT INTO eu (eu, jas_ip, eu_cui, eu_cif, tara, localit, adresa, telefon, email_adr)
VALUES ('Demo SRL', '192.168.1.10:8080', '12345678', 'RO12345678', 'RO', 'Bucuresti',
        'Str. Exemplului nr. 1', '0210000000', 'office@demo.example')
ON CONFLICT (eu) DO UPDATE SET jas_ip = EXCLUDED.jas_ip;

-- Descriptions of the usual Checkout transaction kinds.
INSERT INTO log_checkout_actions (action_type, breakdown_type, actiune)
VALUES ('Capture', 'Gross', 'Incasare card client'),
       ('Capture', 'Processing Fee', 'Comision procesare Checkout'),
       ('Capture', 'Interchange Fee', 'Comision interschimb'),
       ('Capture', 'Scheme Fee', 'Comision schema carduri'),
       ('Refund', 'Gross', 'Restituire catre client'),
       ('Refund', 'Processing Fee', 'Comision procesare restituire'),
       ('Chargeback', 'Gross', 'Plata contestata de client'),
       ('Chargeback', 'Chargeback Fee', 'Comision contestatie'),
       ('Payout', 'Payout to Merchant', 'Virament Checkout in contul firmei'),
       ('Capture', 'Net', 'Incasare card client (net)'),
       ('Refund', 'Interchange Fee', 'Comision interschimb restituire'),
       ('Refund', 'Scheme Fee', 'Comision schema carduri restituire'),
       ('Refund', 'Net', 'Restituire catre client (net)'),
       ('Chargeback', 'Processing Fee', 'Comision procesare contestatie')
ON CONFLICT (action_type, breakdown_type) DO UPDATE SET actiune = EXCLUDED.actiune;
