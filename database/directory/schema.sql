-- Company directory (database kiv_mob): where each company's database lives.
-- Safe to load more than once.

-- One row per company, found by its exact name. pw_hash_type 'HashSHA2' means the company's user
-- table stores passwords as lower-case hex SHA-256; any other value (or none) means as typed.
CREATE TABLE IF NOT EXISTS m_firma (
    nume_firma varchar(200) PRIMARY KEY,
    ip text NOT NULL,
    port integer NOT NULL DEFAULT 5432 CHECK (port BETWEEN 1 AND 65535),
    db_name text NOT NULL,
    activ boolean NOT NULL DEFAULT true,
    m_site boolean NOT NULL DEFAULT false,
    pw_hash_type varchar(23),
    obs text,
    data_ins timestamp NOT NULL DEFAULT now()
);
