-- The access-rights database of the program (SQLite). The build makes
-- resources/data/securityLib.sqlite from this file; the program finds it
-- below its application directory.

PRAGMA foreign_keys = ON;

CREATE TABLE privilege_levels (
    id    INTEGER PRIMARY KEY,
    name  VARCHAR(128) NOT NULL,
    power INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE privileges (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    key         VARCHAR(128) NOT NULL UNIQUE,
    name        VARCHAR(64) NOT NULL,
    description VARCHAR(256) NOT NULL DEFAULT ''
);

CREATE TABLE roles (
    id   INTEGER PRIMARY KEY AUTOINCREMENT,
    name VARCHAR(100) NOT NULL UNIQUE
);

CREATE TABLE team_types (
    id   INTEGER PRIMARY KEY,
    name TEXT NOT NULL
);

CREATE TABLE teams (
    id    INTEGER PRIMARY KEY,
    name  TEXT NOT NULL,
    type  INTEGER REFERENCES team_types (id),
    power INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE trackables (
    id   INTEGER PRIMARY KEY AUTOINCREMENT,
    name VARCHAR(128) NOT NULL
);

CREATE TABLE users (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    username VARCHAR(100) NOT NULL
);

CREATE TABLE user_to_team_to_role (
    user INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    team INTEGER NOT NULL DEFAULT 0 REFERENCES teams (id) ON DELETE CASCADE,
    role INTEGER NOT NULL REFERENCES roles (id) ON DELETE CASCADE,
    UNIQUE (user, role, team)
);

CREATE TABLE role_privileges (
    role            INTEGER NOT NULL REFERENCES roles (id) ON DELETE CASCADE,
    trackable       INTEGER NOT NULL REFERENCES trackables (id) ON DELETE CASCADE,
    privilege       INTEGER NOT NULL REFERENCES privileges (id) ON DELETE CASCADE,
    privilege_level INTEGER NOT NULL REFERENCES privilege_levels (id) ON DELETE CASCADE,
    UNIQUE (role, trackable, privilege)
);

-- One row per trackable, user and privilege: the membership of the most
-- powerful team wins.
CREATE VIEW v_all_privileges AS
    SELECT username, role, team, trackable, privilege, privilege_level
      FROM (SELECT u.username AS username, r.name AS role, t.name AS team,
                   tr.name AS trackable, p.key AS privilege, pl.name AS privilege_level,
                   max(t.power) AS team_power
              FROM users u
              JOIN user_to_team_to_role m ON m.user = u.id
              JOIN teams t ON t.id = m.team
              JOIN roles r ON r.id = m.role
              JOIN role_privileges rp ON rp.role = r.id
              JOIN trackables tr ON tr.id = rp.trackable
              JOIN privileges p ON p.id = rp.privilege
              JOIN privilege_levels pl ON pl.id = rp.privilege_level
             GROUP BY tr.name, u.username, p.key);

CREATE VIEW v_role_privileges AS
    SELECT tr.name AS trackable, p.key AS privilege, r.name AS role,
           pl.name AS privilege_level
      FROM role_privileges rp
      JOIN trackables tr ON tr.id = rp.trackable
      JOIN privileges p ON p.id = rp.privilege
      JOIN roles r ON r.id = rp.role
      JOIN privilege_levels pl ON pl.id = rp.privilege_level;

CREATE VIEW v_user_roles AS
    SELECT u.username AS username, r.name AS role, t.name AS team
      FROM user_to_team_to_role m
      JOIN users u ON u.id = m.user
      JOIN roles r ON r.id = m.role
      JOIN teams t ON t.id = m.team;

CREATE VIEW v_roles AS
    SELECT * FROM roles WHERE name <> 'no_user';

INSERT INTO privilege_levels (id, name, power) VALUES
    (1, 'Basic', 1), (2, 'Advanced', 10), (3, 'Admin', 100);

INSERT INTO roles (id, name) VALUES
    (1, 'admin'), (2, 'artist'), (3, 'wrangler'), (4, 'user'), (5, 'no_user');

INSERT INTO team_types (id, name) VALUES (0, 'global');
INSERT INTO teams (id, name, type, power) VALUES (0, 'global', 0, 9999);

INSERT INTO trackables (id, name) VALUES (1, 'VornUI');

INSERT INTO privileges (id, key, name, description) VALUES
    (1, 'VORN_ADMIN', 'Vorn! Admin', ''),
    (2, 'VORN_SUDO_ADMIN', 'Vorn! sudo Admin', ''),
    (3, 'VORN_IMPERSONATE_USER', 'Impersonate User', ''),
    (4, 'VORN_LOCK_HOST', 'Lock Host', ''),
    (5, 'VORN_SUBMIT_JOB', 'Submit Job', ''),
    (6, 'VORN_SUBMIT_CALLBACK', 'Submit Callback', ''),
    (7, 'VORN_SUBMIT_GLOBAL_CALLBACK', 'Submit Global Callback', ''),
    (8, 'VORN_KILL_JOB', 'Kill Job', ''),
    (9, 'VORN_REMOVE_JOB', 'Remove Job', ''),
    (10, 'VORN_MODIFY_JOB', 'Modify Job', ''),
    (11, 'VORN_PREEMPT_JOB', 'Preempt Job', ''),
    (13, 'VORN_BLOCK_JOB', 'Block Job', ''),
    (14, 'VORN_UNBLOCK_JOB', 'Unblock Job', ''),
    (15, 'VORN_INTERRUPT_JOB', 'Interrupt Job', ''),
    (16, 'VORN_COMPLETE_JOB', 'Complete Job', 'Internal supervisor use only'),
    (17, 'VORN_SUSPEND_JOB', 'Suspend Job', ''),
    (18, 'VORN_RESUME_JOB', 'Resume Job', ''),
    (19, 'VORN_RETRY_JOB', 'Retry Job', ''),
    (20, 'VORN_REQUEUE_JOB', 'Requeue Job', ''),
    (21, 'VORN_MIGRATE_JOB', 'Migrate Job', ''),
    (22, 'VORN_SHOVE_JOB', 'Shove Job', ''),
    (23, 'VORN_FAIL_JOB', 'Fail Job', ''),
    (24, 'VORN_RETIRE_JOB', 'Retire Job', ''),
    (25, 'VORN_BLOCK_WORKER', 'Block Worker', ''),
    (27, 'VORNUI_VIEW_JOB_LIST', 'VornUI View Job List', ''),
    (28, 'VORNUI_VIEW_WORKER_LIST', 'VornUI View Worker List', '');

INSERT INTO role_privileges (role, trackable, privilege, privilege_level) VALUES
    (1, 1, 1, 3),
    (2, 1, 5, 3),
    (2, 1, 27, 3),
    (3, 1, 28, 3);
