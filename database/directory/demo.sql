-- Demo companies of the company directory; both point at the local demo database kiv_demo.
-- psql variable :port is the port of the local cluster (default 55432). Reloadable.
\if :{?port}
\else
\set port 55432
\endif

INSERT INTO m_firma (nume_firma, ip, port, db_name, activ, m_site, pw_hash_type, obs)
VALUES ('Demo', '127.0.0.1', :'port'::integer, 'kiv_demo', true, false, NULL,
        'Firma demo, parole memorate ca atare'),
       ('Demo SHA2', '127.0.0.1', :'port'::integer, 'kiv_demo', true, false, 'HashSHA2',
        'Firma demo, parole memorate ca SHA-256')
ON CONFLICT (nume_firma) DO UPDATE
    SET ip = EXCLUDED.ip,
        port = EXCLUDED.port,
        db_name = EXCLUDED.db_name,
        activ = EXCLUDED.activ,
        pw_hash_type = EXCLUDED.pw_hash_type;
