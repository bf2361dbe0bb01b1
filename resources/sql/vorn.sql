-- The farm's own database as the program reads it: schema "vorn" in the
-- database "zav" on the farm's database host (port 50055), tables "job" and
-- "host". The program reads them with the login "zav" (read only); the farm
-- (or tools/farmsim --farm-db) writes them.

DO $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'zav') THEN
        CREATE ROLE zav LOGIN;
    END IF;
END
$$;

CREATE SCHEMA IF NOT EXISTS vorn;

-- Times are farm times: integer seconds since 2000-01-01 05:00:00 UTC.
CREATE TABLE vorn.job (
    id            integer PRIMARY KEY,
    pgrp          integer NOT NULL DEFAULT 0,
    cluster       text    NOT NULL DEFAULT '',
    priority      integer NOT NULL DEFAULT 0,
    status        integer NOT NULL DEFAULT 0,
    username      text    NOT NULL DEFAULT '',
    name          text    NOT NULL DEFAULT '',
    label         text    NOT NULL DEFAULT '',
    flags         integer NOT NULL DEFAULT 0,
    cpus          integer NOT NULL DEFAULT 0,
    max_cpus      integer NOT NULL DEFAULT 0,
    todo          integer NOT NULL DEFAULT 0,
    restrictions  text    NOT NULL DEFAULT '',
    requirements  text    NOT NULL DEFAULT '',
    reservations  text    NOT NULL DEFAULT '',
    hosts         text    NOT NULL DEFAULT '',
    omithosts     text    NOT NULL DEFAULT '',
    groups        text    NOT NULL DEFAULT '',
    omitgroups    text    NOT NULL DEFAULT '',
    prototype     text    NOT NULL DEFAULT '',
    reason        text    NOT NULL DEFAULT '',
    lastupdate    integer NOT NULL DEFAULT 0,
    timesubmit    integer NOT NULL DEFAULT 0,
    timestart     integer NOT NULL DEFAULT 0,
    timecomplete  integer NOT NULL DEFAULT 0,
    eta           integer NOT NULL DEFAULT 0,
    prod_show     text    NOT NULL DEFAULT '',
    prod_shot     text    NOT NULL DEFAULT '',
    prod_seq      text    NOT NULL DEFAULT '',
    prod_client   text    NOT NULL DEFAULT '',
    prod_dept     text    NOT NULL DEFAULT '',
    prod_custom1  text    NOT NULL DEFAULT '',
    prod_custom2  text    NOT NULL DEFAULT '',
    prod_custom3  text    NOT NULL DEFAULT '',
    prod_custom4  text    NOT NULL DEFAULT '',
    prod_custom5  text    NOT NULL DEFAULT '',
    dependency    text    NOT NULL DEFAULT '',
    todotally     text    NOT NULL DEFAULT ''
);
CREATE INDEX job_lastupdate ON vorn.job (lastupdate);

-- address: the 32-bit IPv4 address as an integer; state: the worker state
-- code; flags: the worker flag bits.
CREATE TABLE vorn.host (
    name          text    PRIMARY KEY,
    address       bigint  NOT NULL DEFAULT 0,
    macaddress    text    NOT NULL DEFAULT '',
    resources     text    NOT NULL DEFAULT '',
    state         integer NOT NULL DEFAULT 0,
    cluster       text    NOT NULL DEFAULT '',
    description   text    NOT NULL DEFAULT '',
    properties    text    NOT NULL DEFAULT '',
    groups        text    NOT NULL DEFAULT '',
    restrictions  text    NOT NULL DEFAULT '',
    stats         text    NOT NULL DEFAULT '',
    locks         text    NOT NULL DEFAULT '',
    lastupdate    integer NOT NULL DEFAULT 0,
    flags         integer NOT NULL DEFAULT 0,
    reason        text    NOT NULL DEFAULT '',
    jobtypes      text    NOT NULL DEFAULT ''
);
CREATE INDEX host_lastupdate ON vorn.host (lastupdate);

GRANT USAGE ON SCHEMA vorn TO zav;
GRANT SELECT ON vorn.job, vorn.host TO zav;
