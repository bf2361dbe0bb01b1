-- The central preference store: schema "prefs" in the database "zav" on the
-- supervisor host (port 50055). Load it as a superuser:
--     psql -h HOST -p 50055 -U postgres -d zav -v ON_ERROR_STOP=1 -f prefs.sql
--
-- Logins. The program connects with one login (the setting
-- PREFS_STORE_LOGIN, "prefs" by default). A login that is a member of
-- prefs_shared (as "prefs" is) is trusted with every user's rows: the store
-- cannot tell the users of a shared login apart, so the program itself keeps
-- a user to their own rows and leaves values for all users to
-- administrators. A site that gives each user a login of their own (a
-- member of prefs_users only) gets the row-level policies below: such a
-- login reads the rows for all users ("!all") and its own, and writes only
-- its own; members of prefs_admin write the rows for all users too.

DO $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'prefs_users') THEN
        CREATE ROLE prefs_users NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'prefs_shared') THEN
        CREATE ROLE prefs_shared NOLOGIN IN ROLE prefs_users;
    END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'prefs_admin') THEN
        CREATE ROLE prefs_admin NOLOGIN IN ROLE prefs_users;
    END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'prefs') THEN
        -- The site sets the password: ALTER ROLE prefs PASSWORD '...';
        CREATE ROLE prefs LOGIN IN ROLE prefs_shared;
    END IF;
END
$$;

CREATE SCHEMA IF NOT EXISTS prefs;
SET search_path TO prefs, public;

CREATE TABLE types (
    id   integer PRIMARY KEY,
    name text    NOT NULL UNIQUE
);

CREATE TABLE levels (
    id          integer PRIMARY KEY,
    name        text    NOT NULL UNIQUE,
    level_order integer NOT NULL UNIQUE
);

CREATE TABLE preferences (
    id                       serial  PRIMARY KEY,
    key                      text    NOT NULL UNIQUE,
    description              text    NOT NULL DEFAULT '',
    type                     integer NOT NULL REFERENCES types (id),
    "availableInPreferences" integer NOT NULL DEFAULT 1,
    pipeline                 integer NOT NULL DEFAULT 0
);

CREATE TABLE preference_values (
    id         serial  PRIMARY KEY,
    preference integer NOT NULL REFERENCES preferences (id) ON DELETE CASCADE,
    level      integer NOT NULL REFERENCES levels (id),
    "user"     text    NOT NULL,
    version    integer NOT NULL DEFAULT 0,
    value      text,
    mandate    integer NOT NULL DEFAULT 0,
    comment    text    NOT NULL DEFAULT ''
);
CREATE INDEX preference_values_user ON preference_values (lower("user"));
CREATE INDEX preference_values_preference ON preference_values (preference);

-- One row per owner and layout name: saving under a name replaces.
CREATE TABLE layouts (
    name     text NOT NULL,
    username text NOT NULL,
    geometry text NOT NULL,
    state    text NOT NULL,
    PRIMARY KEY (username, name)
);

CREATE TABLE tree_model_level_functions (
    id       serial PRIMARY KEY,
    name     text NOT NULL,
    type     text NOT NULL,
    username text NOT NULL,
    python   text NOT NULL
);
CREATE INDEX tree_model_level_functions_user ON tree_model_level_functions (username);

CREATE TABLE tree_model_presets (
    id       serial PRIMARY KEY,
    name     text NOT NULL,
    username text NOT NULL,
    type     text NOT NULL,
    state    text NOT NULL
);
CREATE INDEX tree_model_presets_user ON tree_model_presets (username);

-- Runs with the reader's rights, so the row policies of the tables apply.
CREATE VIEW v_all_preferences WITH (security_invoker = true) AS
    SELECT p.key, t.name AS type, l.name AS level, l.level_order, v.value, v."user",
           v.version, v.mandate, v.comment, p.pipeline
      FROM preference_values v
      JOIN preferences p ON p.id = v.preference
      JOIN levels l ON l.id = v.level
      JOIN types t ON t.id = p.type;

INSERT INTO types (id, name) VALUES
    (0, 'text'), (1, 'integer'), (2, 'real'), (3, 'boolean'), (4, 'choice'),
    (5, 'stringlist'), (6, 'stringmap'), (7, 'checklist'), (8, 'table');

INSERT INTO levels (id, name, level_order) VALUES
    (0, 'Factory Defaults', 0),
    (1, 'Studio Defaults', 10),
    (2, 'Project Defaults', 20),
    (3, 'User Defaults', 100);

-- Whether the login may see and change every user's rows.
CREATE FUNCTION login_sees_all() RETURNS boolean LANGUAGE sql STABLE AS $$
    SELECT pg_has_role(current_user, 'prefs_shared', 'MEMBER')
        OR pg_has_role(current_user, 'prefs_admin', 'MEMBER')
$$;

ALTER TABLE preference_values ENABLE ROW LEVEL SECURITY;
CREATE POLICY preference_values_read ON preference_values FOR SELECT
    USING (login_sees_all() OR "user" = '!all' OR lower("user") = lower(current_user));
CREATE POLICY preference_values_insert ON preference_values FOR INSERT
    WITH CHECK (login_sees_all() OR lower("user") = lower(current_user));
CREATE POLICY preference_values_update ON preference_values FOR UPDATE
    USING (login_sees_all() OR lower("user") = lower(current_user))
    WITH CHECK (login_sees_all() OR lower("user") = lower(current_user));
CREATE POLICY preference_values_delete ON preference_values FOR DELETE
    USING (login_sees_all() OR lower("user") = lower(current_user));

ALTER TABLE layouts ENABLE ROW LEVEL SECURITY;
CREATE POLICY layouts_own ON layouts
    USING (login_sees_all() OR lower(username) = lower(current_user))
    WITH CHECK (login_sees_all() OR lower(username) = lower(current_user));

ALTER TABLE tree_model_level_functions ENABLE ROW LEVEL SECURITY;
CREATE POLICY tree_model_level_functions_own ON tree_model_level_functions
    USING (login_sees_all() OR username = lower(current_user))
    WITH CHECK (login_sees_all() OR username = lower(current_user));

ALTER TABLE tree_model_presets ENABLE ROW LEVEL SECURITY;
CREATE POLICY tree_model_presets_own ON tree_model_presets
    USING (login_sees_all() OR username = lower(current_user))
    WITH CHECK (login_sees_all() OR username = lower(current_user));

-- Definitions are shared; only the shared login and administrators change
-- or remove them (any login may add one).
ALTER TABLE preferences ENABLE ROW LEVEL SECURITY;
CREATE POLICY preferences_read ON preferences FOR SELECT USING (true);
CREATE POLICY preferences_insert ON preferences FOR INSERT WITH CHECK (true);
CREATE POLICY preferences_update ON preferences FOR UPDATE
    USING (login_sees_all()) WITH CHECK (login_sees_all());
CREATE POLICY preferences_delete ON preferences FOR DELETE USING (login_sees_all());

GRANT USAGE ON SCHEMA prefs TO prefs_users;
GRANT SELECT ON types, levels, v_all_preferences TO prefs_users;
GRANT SELECT, INSERT, UPDATE, DELETE
    ON preferences, preference_values, layouts, tree_model_level_functions, tree_model_presets
    TO prefs_users;
GRANT USAGE ON ALL SEQUENCES IN SCHEMA prefs TO prefs_users;
GRANT EXECUTE ON FUNCTION login_sees_all() TO prefs_users;
