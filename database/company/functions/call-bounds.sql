-- Bounds on the session of a call that holds one of the serialising locks: the Checkout import
-- (o_checkout_log_ins), the document generation (o_checkout_ins_kiv) and the airline invoice register
-- (o_checkout_ins_factfi_ca) each take a transaction advisory lock that every other call of the same
-- function waits for. A client that vanishes mid-call (its network gone, the workstation switched off)
-- would hold that lock until the server noticed, which over TCP can take the system's timeout, some
-- fifteen minutes. Each of these functions therefore calls o_checkout_call_bounds() first, which, for the
-- rest of the caller's transaction only (SET LOCAL semantics):
--   - ends the session when the transaction is left idle for more than a minute
--     (idle_in_transaction_session_timeout), so that a client that never sends its COMMIT releases the
--     lock; a tighter bound the session had already set is kept;
--   - on a TCP connection, probes an idle client after 15 s, every 5 s, three times, and gives up data
--     the client has not acknowledged for 30 s (tcp_keepalives_*, tcp_user_timeout); a session that
--     already asked for quicker probes keeps them.
-- Another user's call therefore waits at most about a minute behind a vanished one. The bounds start
-- once the function runs, after the whole argument arrived: a slow upload of a large report is never cut.
CREATE OR REPLACE FUNCTION o_checkout_call_bounds()
RETURNS void
LANGUAGE plpgsql
AS $$
DECLARE
    vsetting record;
BEGIN
    FOR vsetting IN
        SELECT s.name, s.setting::integer AS current, b.bound
        FROM (VALUES ('idle_in_transaction_session_timeout', 60000),
                     ('tcp_keepalives_idle', 15),
                     ('tcp_keepalives_interval', 5),
                     ('tcp_keepalives_count', 3),
                     ('tcp_user_timeout', 30000)) AS b(name, bound)
        JOIN pg_settings s ON s.name = b.name
    LOOP
        -- 0 is "no bound" (or the system's default); a tighter bound stays.
        IF vsetting.current = 0 OR vsetting.current > vsetting.bound THEN
            PERFORM set_config(vsetting.name, vsetting.bound::text, true);
        END IF;
    END LOOP;
END;
$$;
