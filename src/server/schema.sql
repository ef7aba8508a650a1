-- The class server's schema: run once, in one transaction, by the role that
-- owns the database (larendo --server-init). The class's gateway logs in as
-- larendo_class, which holds no privilege on any table, sequence or view: it
-- may only call the functions granted at the end, each SECURITY DEFINER with
-- its own search_path. Every API function returns jsonb; a refusal that must
-- leave a trace (a wrong password counted) is returned, not raised, since a
-- raise would roll the trace back.
--
-- The gateway puts the class computer's address in the transaction's setting
-- larendo.client; a call without it comes from 'local'. Times are the
-- server's: clock_timestamp() at each check, never the transaction's start,
-- so that a transaction held open cannot stretch a time limit.

-- Before this text the program has made the schema larendo, and pgcrypto in
-- the schema larendo_crypto, which the class role cannot use.

SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp;

-- A name's key: equal for names that differ only in letter case or in Latin
-- and Cyrillic letters that look alike, which a class choosing from the list
-- could not tell apart. The key folds the Cyrillic letter to the Latin one.
CREATE FUNCTION larendo.name_key(p text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT translate(lower(p COLLATE "und-x-icu"), 'авсеніјкморѕтху', 'abcehijkmopstxy')
$$;

-- Course settings and the server's own: schema (version), grades (last|best),
-- runs (limit, 0 for none), log_path (the test log's path in the folder it
-- came from), time_zone (the course's, which log lines are written in),
-- registration (open|closed).
CREATE TABLE larendo.settings (
    key text PRIMARY KEY,
    value text NOT NULL
);

CREATE TABLE larendo.admin (
    only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row),
    login text NOT NULL,
    password_hash text NOT NULL
);

-- Grades and run counts of tests 1 ... 12 as arrays: a sign-in reads one row.
CREATE TABLE larendo.users (
    id serial PRIMARY KEY, -- the order of registration, which the user list keeps
    name text NOT NULL,
    name_key text GENERATED ALWAYS AS (larendo.name_key(name)) STORED UNIQUE,
    password_hash text NOT NULL,
    grades smallint[] NOT NULL DEFAULT '{1,0,0,0,0,0,0,0,0,0,0,0}',
    runs integer[] NOT NULL DEFAULT '{0,0,0,0,0,0,0,0,0,0,0,0}',
    -- Registration stores test1 as 1: whether that 1 is a grade (a run of test1 is known).
    test1_taken boolean NOT NULL DEFAULT false,
    request text -- the registration's request id, which a retry of it repeats
);

CREATE TABLE larendo.tests (
    name text PRIMARY KEY CHECK (name = lower(name)),
    shuffle_questions boolean NOT NULL DEFAULT false,
    shuffle_answers boolean NOT NULL DEFAULT false,
    draw integer NOT NULL DEFAULT 0 CHECK (draw >= 0),
    minutes integer NOT NULL DEFAULT 0 CHECK (minutes BETWEEN 0 AND 600),
    review smallint NOT NULL DEFAULT 0 CHECK (review BETWEEN 0 AND 2) -- none, wrong, wrong with correct
);

-- The key: correct is the stored text of the question's correct answer number ("1" ... "5").
CREATE TABLE larendo.questions (
    test text NOT NULL REFERENCES larendo.tests ON DELETE CASCADE,
    number integer NOT NULL,
    text text NOT NULL,
    answers text[] NOT NULL CHECK (cardinality(answers) = 5),
    correct text NOT NULL,
    PRIMARY KEY (test, number)
);

-- A signed-in program: its ticket names the user in every later call;
-- last_seen is its last call, which tells whether it is still there.
CREATE TABLE larendo.sessions (
    ticket text PRIMARY KEY,
    user_id integer NOT NULL REFERENCES larendo.users ON DELETE CASCADE,
    started timestamptz NOT NULL DEFAULT clock_timestamp(),
    last_seen timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE INDEX ON larendo.sessions (user_id);
CREATE INDEX ON larendo.sessions (started);

CREATE TABLE larendo.runs (
    id bigserial PRIMARY KEY,
    token text NOT NULL UNIQUE,
    user_id integer NOT NULL REFERENCES larendo.users ON DELETE CASCADE,
    request text, -- the begin's request id, which a retry of it repeats
    test text NOT NULL,
    started timestamptz NOT NULL DEFAULT clock_timestamp(),
    deadline timestamptz, -- null: no time limit
    review smallint NOT NULL,
    reordered boolean NOT NULL,
    total integer NOT NULL,
    shown jsonb NOT NULL, -- what begin_run sent, but the time left
    answered integer NOT NULL DEFAULT 0,
    finished timestamptz,
    ending smallint, -- 0 answered, 1 time up, 2 left
    correct integer,
    grade integer,
    stored_grade integer,
    result jsonb -- what finish_run returned, or would have: a retry gets it again
);
CREATE UNIQUE INDEX ON larendo.runs (user_id, request);
CREATE INDEX ON larendo.runs (user_id) WHERE finished IS NULL;
CREATE INDEX ON larendo.runs (deadline) WHERE finished IS NULL;
CREATE INDEX ON larendo.runs (finished);

-- answers[p] is the file's answer number shown at screen position p; chosen
-- is the file's number chosen (0: none), null while unanswered.
CREATE TABLE larendo.run_items (
    run_id bigint NOT NULL REFERENCES larendo.runs ON DELETE CASCADE,
    pos integer NOT NULL,
    number integer NOT NULL,
    answers smallint[] NOT NULL,
    chosen smallint,
    PRIMARY KEY (run_id, pos)
);

CREATE TABLE larendo.test_log (
    id bigserial PRIMARY KEY,
    line text NOT NULL
);

CREATE TABLE larendo.answers_log (
    id bigserial PRIMARY KEY,
    line text NOT NULL
);

-- Wrong passwords, by kind: 's' a student's name (key: its name_key), 'a'
-- the administrator (key ''), and per address of the computers they came
-- from, 'n' for students' names and 'm' for the administrator's password
-- (key: the address).
CREATE TABLE larendo.attempts (
    kind "char" NOT NULL,
    key text NOT NULL,
    failures integer NOT NULL DEFAULT 0,
    not_before timestamptz NOT NULL DEFAULT clock_timestamp(),
    last_failure timestamptz NOT NULL DEFAULT clock_timestamp(),
    PRIMARY KEY (kind, key)
);

-- ---- helpers: not granted to the class

-- The helpers that call pgcrypto carry the path to it, whoever calls them.
CREATE FUNCTION larendo.new_token() RETURNS text
LANGUAGE sql VOLATILE SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
    SELECT encode(gen_random_bytes(18), 'hex')
$$;

-- The longest password taken: longer ones are refused at registration and
-- are simply wrong at a sign-in, before any hashing.
CREATE FUNCTION larendo.max_password_length() RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT 256 $$;

-- bcrypt reads only the first 72 bytes of what it hashes: it hashes the
-- password's SHA-256 instead, so every character counts. The mark tells such
-- a hash from a plain bcrypt one of an older database.
CREATE FUNCTION larendo.hash_password(p text) RETURNS text
LANGUAGE sql VOLATILE SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
    SELECT 'sha256$' || crypt(encode(digest(p, 'sha256'), 'base64'), gen_salt('bf', 8))
$$;

CREATE FUNCTION larendo.password_matches(p text, hash text) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
    SELECT CASE WHEN p IS NULL OR hash IS NULL OR char_length(p) > larendo.max_password_length() THEN false
                WHEN hash LIKE 'sha256$%' THEN crypt(encode(digest(p, 'sha256'), 'base64'), substr(hash, 8)) = substr(hash, 8)
                ELSE crypt(p, hash) = hash END
$$;

-- The hash to keep for a password that matched: an older one made anew.
CREATE FUNCTION larendo.current_hash(p text, hash text) RETURNS text
LANGUAGE sql VOLATILE AS $$
    SELECT CASE WHEN hash LIKE 'sha256$%' THEN hash ELSE larendo.hash_password(p) END
$$;

-- The address of the computer calling, as the gateway gives it.
CREATE FUNCTION larendo.client_address() RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT coalesce(nullif(current_setting('larendo.client', true), ''), 'local')
$$;

-- The course's time zone, in which log lines are written whatever the session's.
CREATE FUNCTION larendo.course_time(t timestamptz) RETURNS timestamp
LANGUAGE sql STABLE AS $$
    SELECT t AT TIME ZONE coalesce((SELECT value FROM larendo.settings WHERE key = 'time_zone'), 'UTC')
$$;

-- Whole seconds until a deadline by the server's clock, rounded up; null without one.
CREATE FUNCTION larendo.seconds_to(deadline timestamptz) RETURNS integer
LANGUAGE sql VOLATILE AS $$
    SELECT CASE WHEN deadline IS NOT NULL THEN greatest(0, ceil(extract(epoch FROM deadline - clock_timestamp())))::integer END
$$;

-- The grade 1 ... 5 of correct out of total, in the bands 80, 60, 40, 20 %: a
-- share on a boundary belongs to the higher band.
CREATE FUNCTION larendo.grade_for(correct integer, total integer) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN total < 1 THEN 1
                WHEN 100 * correct >= 80 * total THEN 5
                WHEN 100 * correct >= 60 * total THEN 4
                WHEN 100 * correct >= 40 * total THEN 3
                WHEN 100 * correct >= 20 * total THEN 2
                ELSE 1 END
$$;

-- The grade index of a test name: test1 ... test12 give 1 ... 12, others 0.
CREATE FUNCTION larendo.test_index(name text) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN name ~ '^test([1-9]|1[0-2])$' THEN substr(name, 5)::integer ELSE 0 END
$$;

-- A question's text as a run in a drawn order shows it: without a leading
-- number "12. " that would name a place it does not have.
CREATE FUNCTION larendo.question_text(stored text, reordered boolean) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN reordered THEN regexp_replace(stored, '^\s*\d+\s*[.)]\s+', '') ELSE stored END
$$;

-- A stored answer without the letter "A)" ... "E)" it begins with.
CREATE FUNCTION larendo.answer_body(stored text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN stored ~ '^[A-E]\)' THEN substr(stored, CASE WHEN substr(stored, 3, 1) = ' ' THEN 4 ELSE 3 END)
                ELSE stored END
$$;

-- An answer as the program shows it on its button: the file marks the correct
-- one by a trailing blank, which is neither shown nor sent.
CREATE FUNCTION larendo.shown_answer(text text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT rtrim(text, ' ') $$;

-- The blanks the program trims (line breaks, tabs, and the Unicode spaces,
-- the no-break space among them), as a bracket expression.
CREATE FUNCTION larendo.blanks() RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT '[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]'
$$;

-- An answer's body as the review shows it: blanks at both ends trimmed.
CREATE FUNCTION larendo.review_answer(stored text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT regexp_replace(larendo.answer_body(stored), '^' || larendo.blanks() || '+|' || larendo.blanks() || '+$', '', 'g')
$$;

-- The refusal of a kind of password guess: the name's own, or an address's.
CREATE FUNCTION larendo.address_kind(p_kind "char") RETURNS "char"
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE p_kind WHEN 's' THEN 'n'::"char" ELSE 'm'::"char" END $$;

-- Wrong passwords in a row that cost nothing: a typing slip waits for
-- nothing; an address, where a class's names are typed, may slip more.
CREATE FUNCTION larendo.free_tries(p_kind "char") RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE p_kind WHEN 'n' THEN 9 ELSE 3 END $$;

-- Seconds to wait before the next password of a key may be tried; 0: now.
CREATE FUNCTION larendo.wait_seconds(p_kind "char", p_key text) RETURNS integer
LANGUAGE sql VOLATILE AS $$
    SELECT coalesce((SELECT ceil(extract(epoch FROM not_before - clock_timestamp()))::integer
                     FROM larendo.attempts WHERE kind = p_kind AND key = p_key AND not_before > clock_timestamp()), 0)
$$;

-- Counts a wrong password: past the free tries in a row, the key waits 5,
-- 10, 20 ... up to 60 seconds before its next try. An address, which only an
-- administrator's sign-in clears, starts afresh after 15 quiet minutes.
CREATE FUNCTION larendo.count_failure(p_kind "char", p_key text) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    n integer;
    free integer := larendo.free_tries(p_kind);
BEGIN
    INSERT INTO larendo.attempts AS a (kind, key, failures) VALUES (p_kind, p_key, 1)
    ON CONFLICT (kind, key) DO UPDATE
        SET failures = CASE WHEN p_kind IN ('n', 'm') AND a.last_failure < clock_timestamp() - interval '15 minutes'
                            THEN 1 ELSE a.failures + 1 END,
            last_failure = clock_timestamp()
    RETURNING failures INTO n;
    UPDATE larendo.attempts
       SET not_before = clock_timestamp() + CASE WHEN n <= free THEN interval '0'
                                                 ELSE make_interval(secs => least(60, 5 * power(2, least(n - free - 1, 4))::integer)) END
     WHERE kind = p_kind AND key = p_key;
END
$$;

CREATE FUNCTION larendo.clear_failures(p_kind "char", p_key text) RETURNS void
LANGUAGE sql VOLATILE AS $$ DELETE FROM larendo.attempts WHERE kind = p_kind AND key = p_key $$;

-- Checks a password against a hash under the waits of its key and of the
-- calling computer's address: null when it matches (clearing both when
-- p_clear), otherwise the refusal to return ({"status": "wrong_password"} or
-- {"status": "wait", "seconds": n}). A wrong one counts for both keys.
CREATE FUNCTION larendo.password_refusal(p_kind "char", p_key text, p_password text, p_hash text, p_clear boolean)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    address text := larendo.client_address();
    wait integer := greatest(larendo.wait_seconds(p_kind, p_key),
                             larendo.wait_seconds(larendo.address_kind(p_kind), address));
BEGIN
    IF wait > 0 THEN
        RETURN jsonb_build_object('status', 'wait', 'seconds', wait);
    END IF;
    IF larendo.password_matches(p_password, p_hash) THEN
        IF p_clear THEN
            PERFORM larendo.clear_failures(p_kind, p_key);
            -- A student's right password leaves the address's count: one
            -- password tried on every name of the list is still slowed down.
            IF p_kind = 'a' THEN
                PERFORM larendo.clear_failures(larendo.address_kind(p_kind), address);
            END IF;
        END IF;
        RETURN NULL;
    END IF;
    PERFORM larendo.count_failure(p_kind, p_key);
    PERFORM larendo.count_failure(larendo.address_kind(p_kind), address);
    RETURN jsonb_build_object('status', 'wrong_password');
END
$$;

-- The administrator's password for a view or a change: a right one neither
-- clears a wait nor passes it; only admin_sign_in, a person typing it, clears.
CREATE FUNCTION larendo.admin_refusal(p_password text) RETURNS jsonb
LANGUAGE sql VOLATILE AS $$
    SELECT larendo.password_refusal('a', '', p_password, (SELECT password_hash FROM larendo.admin), false)
$$;

-- The user a ticket names, its call noted for the class's view; raises when
-- none does. A sign-in lasts a school day.
CREATE FUNCTION larendo.ticket_user(p_ticket text) RETURNS larendo.users
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    u larendo.users;
BEGIN
    SELECT users.* INTO u FROM larendo.sessions JOIN larendo.users ON users.id = sessions.user_id
    WHERE sessions.ticket = p_ticket AND sessions.started > clock_timestamp() - interval '16 hours';
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Вход на сервер класса устарел: войдите снова' USING ERRCODE = 'LR001';
    END IF;
    -- At most one write in a few seconds, however fast the answers come.
    UPDATE larendo.sessions SET last_seen = clock_timestamp()
     WHERE ticket = p_ticket AND last_seen < clock_timestamp() - interval '5 seconds';
    RETURN u;
END
$$;

-- Whether a text holds a character Windows-1251 lacks (the course's files could not keep it).
CREATE FUNCTION larendo.encodable(p text) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    PERFORM convert_to(p, 'WIN1251');
    RETURN true;
EXCEPTION WHEN untranslatable_character OR character_not_in_repertoire THEN
    RETURN false;
END
$$;

-- The first character of a name or password that the program's own check
-- refuses, as it refuses it: a control character, "[", "]" or "|" in a name
-- (a section header or the test log would change), one Windows-1251 lacks.
CREATE FUNCTION larendo.character_refusal(p text, in_password boolean) RETURNS jsonb
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    c text;
    refusal text;
BEGIN
    IF p !~ (CASE WHEN in_password THEN '[\x01-\x1f\x7f-\x9f]' ELSE '[][|\x01-\x1f\x7f-\x9f]' END)
       AND larendo.encodable(p) THEN
        RETURN NULL;
    END IF;
    FOR c IN SELECT regexp_split_to_table(p, '') LOOP
        refusal := CASE WHEN c ~ '[\x01-\x1f\x7f-\x9f]' THEN 'ControlCharacter'
                        WHEN NOT in_password AND c IN ('[', ']', '|') THEN 'ForbiddenCharacter'
                        WHEN NOT larendo.encodable(c) THEN 'UnencodableCharacter' END;
        IF refusal IS NOT NULL THEN
            RETURN jsonb_build_object('refusal', refusal, 'character', c, 'in_password', in_password);
        END IF;
    END LOOP;
    RETURN NULL;
END
$$;

-- Why a name or password typed for registration cannot be stored, in the
-- order the program's own check finds it, and what only the server refuses:
-- a name mixing Latin and Cyrillic letters (it could pass for another), a
-- password too long. Null when they can.
CREATE FUNCTION larendo.registration_refusal(p_name text, p_password text) RETURNS jsonb
LANGUAGE plpgsql STABLE AS $$
DECLARE
    refusal jsonb;
BEGIN
    IF p_name IS NULL OR p_name = '' THEN
        RETURN jsonb_build_object('refusal', 'EmptyName');
    END IF;
    IF p_name ~ ('^' || larendo.blanks()) OR p_name ~ (larendo.blanks() || '$') THEN
        RETURN jsonb_build_object('refusal', 'BlankAtEdge');
    END IF;
    refusal := larendo.character_refusal(p_name, false);
    IF refusal IS NOT NULL THEN
        RETURN refusal;
    END IF;
    IF char_length(p_name) > 64 THEN
        RETURN jsonb_build_object('refusal', 'TooLong');
    END IF;
    IF p_name ~ '[A-Za-z]' AND p_name ~ '[\u0400-\u04ff]' THEN
        RETURN jsonb_build_object('refusal', 'MixedScripts');
    END IF;
    IF EXISTS (SELECT 1 FROM larendo.admin WHERE larendo.name_key(login) = larendo.name_key(p_name)) THEN
        RETURN jsonb_build_object('refusal', 'AdministratorName');
    END IF;
    IF p_password IS NULL OR p_password = '' THEN
        RETURN jsonb_build_object('refusal', 'EmptyPassword');
    END IF;
    IF char_length(p_password) > larendo.max_password_length() THEN
        RETURN jsonb_build_object('refusal', 'PasswordTooLong');
    END IF;
    RETURN larendo.character_refusal(p_password, true);
END
$$;

-- Registers a user by the rules of registration: {"refusal": "None"} or why not.
CREATE FUNCTION larendo.add_user(p_name text, p_password text, p_request text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    refusal jsonb := larendo.registration_refusal(p_name, p_password);
BEGIN
    IF refusal IS NOT NULL THEN
        RETURN refusal;
    END IF;
    INSERT INTO larendo.users (name, password_hash, request) VALUES (p_name, larendo.hash_password(p_password), p_request)
    ON CONFLICT (name_key) DO NOTHING;
    IF NOT FOUND THEN
        RETURN jsonb_build_object('refusal', 'AlreadyRegistered');
    END IF;
    RETURN jsonb_build_object('refusal', 'None');
END
$$;

CREATE FUNCTION larendo.notify_class(what text) RETURNS void
LANGUAGE sql VOLATILE AS $$ SELECT pg_notify('larendo_class', what) $$;

-- Ends a run: questions left unanswered count as wrong; grades it, stores the
-- grade the course keeps, and appends its log and answers lines in the
-- course's time. A run whose every question was answered ends as answered,
-- whoever ends it. The result as finish_run returns it, kept with the run.
CREATE FUNCTION larendo.close_run(p_run bigint, p_ending integer) RETURNS jsonb
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    r larendo.runs;
    u larendo.users;
    n_correct integer;
    g integer;
    stored integer;
    idx integer;
    policy text := coalesce((SELECT value FROM larendo.settings WHERE key = 'grades'), 'last');
    wrong jsonb;
    review jsonb := '[]';
    v_at timestamptz := clock_timestamp();
    v_local timestamp := larendo.course_time(v_at);
    v_result jsonb;
BEGIN
    SELECT * INTO u FROM larendo.users WHERE id = (SELECT user_id FROM larendo.runs WHERE id = p_run) FOR UPDATE;
    SELECT * INTO r FROM larendo.runs WHERE id = p_run FOR UPDATE;
    IF r.answered >= r.total THEN
        p_ending := 0;
    END IF;
    UPDATE larendo.run_items SET chosen = 0 WHERE run_id = p_run AND chosen IS NULL;
    SELECT count(*) FILTER (WHERE i.chosen <> 0 AND q.correct IS NOT DISTINCT FROM i.chosen::text),
           coalesce(jsonb_agg(i.pos ORDER BY i.pos)
                    FILTER (WHERE NOT (i.chosen <> 0 AND q.correct IS NOT DISTINCT FROM i.chosen::text)), '[]')
      INTO n_correct, wrong
      FROM larendo.run_items i LEFT JOIN larendo.questions q ON q.test = r.test AND q.number = i.number
     WHERE i.run_id = p_run;
    g := larendo.grade_for(n_correct, r.total);
    stored := g;
    idx := larendo.test_index(r.test);
    IF idx > 0 THEN
        stored := CASE WHEN policy = 'best' THEN greatest(u.grades[idx], g) ELSE g END;
        UPDATE larendo.users SET grades[idx] = stored WHERE id = u.id;
    END IF;
    INSERT INTO larendo.test_log (line)
    VALUES (u.name || ' | ' || to_char(v_local, 'HH24:MI:SS') || ' | ' || to_char(v_local, 'DD.MM.YYYY') || ' | '
            || r.test || ' | ' || g);
    INSERT INTO larendo.answers_log (line)
    SELECT u.name || ' | ' || to_char(v_local, 'DD.MM.YYYY HH24:MI:SS') || ' | ' || r.test || ' | '
           || string_agg(i.number::text, ' ' ORDER BY i.pos) || ' | ' || string_agg(i.chosen::text, ' ' ORDER BY i.pos)
      FROM larendo.run_items i WHERE i.run_id = p_run;
    -- Which questions were wrong only where the test shows its review: told
    -- otherwise, a student's next run would learn the key a question at a time.
    IF r.review = 0 THEN
        wrong := '[]';
    ELSE
        SELECT coalesce(jsonb_agg(jsonb_build_object(
                   'position', i.pos,
                   'question', larendo.question_text(q.text, r.reordered),
                   'chosen', CASE WHEN i.chosen = 0 THEN NULL ELSE larendo.review_answer(q.answers[i.chosen]) END,
                   'correct', CASE WHEN r.review = 2 AND q.correct ~ '^[1-5]$'
                                   THEN larendo.review_answer(q.answers[q.correct::integer]) END)
                   ORDER BY i.pos), '[]')
          INTO review
          FROM larendo.run_items i JOIN larendo.questions q ON q.test = r.test AND q.number = i.number
         WHERE i.run_id = p_run AND NOT (i.chosen <> 0 AND q.correct IS NOT DISTINCT FROM i.chosen::text);
    END IF;
    v_result := jsonb_build_object('test', r.test, 'correct', n_correct, 'total', r.total, 'grade', g,
                                   'stored_grade', stored, 'policy', policy, 'ending', p_ending, 'wrong', wrong,
                                   'wrong_told', r.review > 0, 'review', review);
    UPDATE larendo.runs SET finished = v_at, ending = p_ending, correct = n_correct, grade = g, stored_grade = stored,
                            result = v_result
     WHERE id = p_run;
    PERFORM larendo.notify_class('finished');
    RETURN v_result;
END
$$;

-- Finishes a user's runs left behind, the user's row held: a timed run past
-- its deadline as time up, and with p_untimed an untimed one as left (a
-- program that went away: the next sign-in finishes it, as the folder does).
CREATE FUNCTION larendo.close_left_runs(p_user integer, p_untimed boolean) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    r larendo.runs;
BEGIN
    FOR r IN SELECT * FROM larendo.runs WHERE user_id = p_user AND finished IS NULL ORDER BY id LOOP
        IF r.deadline <= clock_timestamp() THEN
            PERFORM larendo.close_run(r.id, 1);
        ELSIF r.deadline IS NULL AND p_untimed THEN
            PERFORM larendo.close_run(r.id, 2);
        END IF;
    END LOOP;
END
$$;

-- Finishes every timed run past its deadline, as time up; the number finished.
-- A user's row another call holds now is passed over: the next sweep takes it.
CREATE FUNCTION larendo.close_overdue_runs() RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    r record;
    n integer := 0;
BEGIN
    FOR r IN SELECT id, user_id FROM larendo.runs WHERE finished IS NULL AND deadline <= clock_timestamp() ORDER BY id
    LOOP
        PERFORM 1 FROM larendo.users WHERE id = r.user_id FOR UPDATE SKIP LOCKED;
        IF FOUND AND EXISTS (SELECT 1 FROM larendo.runs WHERE id = r.id AND finished IS NULL) THEN
            PERFORM larendo.close_run(r.id, 1);
            n := n + 1;
        END IF;
    END LOOP;
    RETURN n;
END
$$;

-- What begin_run returns of a run: what it sent, with the time left now.
CREATE FUNCTION larendo.run_reply(r larendo.runs) RETURNS jsonb
LANGUAGE sql VOLATILE AS $$
    SELECT r.shown || jsonb_build_object('seconds_left', larendo.seconds_to(r.deadline))
$$;

-- The run of this ticket with that token, finished or not, locked; raises
-- for any other. The user's row is locked first, as begin_run locks it, so
-- that two programs of one student never wait for each other crosswise.
CREATE FUNCTION larendo.own_run(p_ticket text, p_run text) RETURNS larendo.runs
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    u larendo.users := larendo.ticket_user(p_ticket);
    r larendo.runs;
BEGIN
    PERFORM 1 FROM larendo.users WHERE id = u.id FOR UPDATE;
    SELECT * INTO r FROM larendo.runs WHERE token = p_run AND user_id = u.id FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Такого тестирования на сервере класса нет' USING ERRCODE = 'LR004';
    END IF;
    RETURN r;
END
$$;

CREATE FUNCTION larendo.store_test(p_name text, p_settings jsonb, p_questions jsonb) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    IF p_name IS NULL OR p_name !~ '^[^\\/:]+$' OR jsonb_array_length(p_questions) = 0 THEN
        RAISE EXCEPTION 'Тест «%» не подходит для установки', p_name USING ERRCODE = 'LR010';
    END IF;
    DELETE FROM larendo.tests WHERE name = lower(p_name);
    INSERT INTO larendo.tests (name, shuffle_questions, shuffle_answers, draw, minutes, review)
    VALUES (lower(p_name), coalesce((p_settings->>'shuffle_questions')::boolean, false),
            coalesce((p_settings->>'shuffle_answers')::boolean, false), coalesce((p_settings->>'draw')::integer, 0),
            coalesce((p_settings->>'minutes')::integer, 0), coalesce((p_settings->>'review')::smallint, 0));
    INSERT INTO larendo.questions (test, number, text, answers, correct)
    SELECT lower(p_name), q.n, q.v->>'text', ARRAY(SELECT jsonb_array_elements_text(q.v->'answers')), q.v->>'correct'
      FROM jsonb_array_elements(p_questions) WITH ORDINALITY AS q(v, n);
END
$$;

-- ---- the class's API

-- A retry of a registration that was taken (the same request id for the same
-- name) answers as the first did, without looking at the password.
CREATE FUNCTION larendo.register_user(p_name text, p_password text, p_request text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
BEGIN
    IF coalesce(p_request, '') <> ''
       AND EXISTS (SELECT 1 FROM larendo.users WHERE name_key = larendo.name_key(p_name) AND request = p_request) THEN
        RETURN jsonb_build_object('refusal', 'None');
    END IF;
    IF (SELECT value FROM larendo.settings WHERE key = 'registration') = 'closed' THEN
        RETURN jsonb_build_object('refusal', 'RegistrationClosed');
    END IF;
    RETURN larendo.add_user(p_name, p_password, nullif(p_request, ''));
END
$$;

CREATE FUNCTION larendo.remove_user(p_name text, p_password text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
DECLARE
    u larendo.users;
    refusal jsonb;
BEGIN
    SELECT * INTO u FROM larendo.users WHERE name_key = larendo.name_key(p_name) FOR UPDATE;
    refusal := larendo.password_refusal('s', larendo.name_key(p_name), p_password, u.password_hash, true);
    IF refusal IS NOT NULL THEN
        RETURN refusal;
    END IF;
    DELETE FROM larendo.users WHERE id = u.id;
    RETURN jsonb_build_object('status', 'ok');
END
$$;

-- Signs a student in. Runs the student's program left behind are finished
-- first: a timed one past its time, an untimed one cut short.
CREATE FUNCTION larendo.sign_in(p_name text, p_password text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
DECLARE
    u larendo.users;
    refusal jsonb;
    t text := larendo.new_token();
BEGIN
    SELECT * INTO u FROM larendo.users WHERE name_key = larendo.name_key(p_name) FOR UPDATE;
    refusal := larendo.password_refusal('s', larendo.name_key(p_name), p_password, u.password_hash, true);
    IF refusal IS NOT NULL THEN
        RETURN refusal;
    END IF;
    UPDATE larendo.users SET password_hash = larendo.current_hash(p_password, password_hash)
     WHERE id = u.id AND password_hash NOT LIKE 'sha256$%';
    PERFORM larendo.close_left_runs(u.id, true);
    SELECT * INTO u FROM larendo.users WHERE id = u.id;
    -- A sign-in lasts a school day; older ones are forgotten here rather than by a job of their own,
    -- passing over one a call holds (it waits for this user's row).
    DELETE FROM larendo.sessions WHERE ticket IN (SELECT ticket FROM larendo.sessions
                                                   WHERE started < clock_timestamp() - interval '16 hours'
                                                   FOR UPDATE SKIP LOCKED);
    INSERT INTO larendo.sessions (ticket, user_id) VALUES (t, u.id);
    PERFORM larendo.notify_class('signed_in');
    RETURN jsonb_build_object('status', 'ok', 'ticket', t, 'name', u.name, 'grades', to_jsonb(u.grades),
                              'runs', to_jsonb(u.runs));
END
$$;

-- The administrator's sign-in: the only call that clears the administrator's
-- wrong passwords (its own and this computer's).
CREATE FUNCTION larendo.admin_sign_in(p_login text, p_password text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
DECLARE
    refusal jsonb;
BEGIN
    -- A wrong login counts like a wrong password, so neither can be guessed apart.
    refusal := larendo.password_refusal('a', '', p_password,
                                        (SELECT password_hash FROM larendo.admin WHERE login = p_login), true);
    IF refusal IS NULL THEN
        UPDATE larendo.admin SET password_hash = larendo.current_hash(p_password, password_hash)
         WHERE password_hash NOT LIKE 'sha256$%';
    END IF;
    RETURN coalesce(refusal, jsonb_build_object('status', 'ok'));
END
$$;

-- The administrator's password checked as the administrator's calls check it,
-- for a caller that holds it between calls (the gateway's wait for the class).
CREATE FUNCTION larendo.admin_check(p_admin text) RETURNS jsonb
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
    SELECT coalesce(larendo.admin_refusal(p_admin), jsonb_build_object('status', 'ok'))
$$;

CREATE FUNCTION larendo.sign_out(p_ticket text) RETURNS jsonb
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
    DELETE FROM larendo.sessions WHERE ticket = p_ticket;
    SELECT larendo.notify_class('signed_out');
    SELECT jsonb_build_object('status', 'ok');
$$;

-- A signed-in program tells it is still there; one that was silent is back.
CREATE FUNCTION larendo.heartbeat(p_ticket text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
DECLARE
    was timestamptz := (SELECT last_seen FROM larendo.sessions WHERE ticket = p_ticket);
BEGIN
    PERFORM larendo.ticket_user(p_ticket);
    IF was < clock_timestamp() - interval '60 seconds' THEN
        PERFORM larendo.notify_class('signed_in');
    END IF;
    RETURN jsonb_build_object('status', 'ok');
END
$$;

-- The names a class chooses from, as the user list orders them.
CREATE FUNCTION larendo.user_names() RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
    SELECT coalesce(jsonb_agg(name ORDER BY id), '[]') FROM larendo.users
$$;

CREATE FUNCTION larendo.my_grades(p_ticket text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
DECLARE
    u larendo.users := larendo.ticket_user(p_ticket);
BEGIN
    RETURN jsonb_build_object('grades', to_jsonb(u.grades), 'runs', to_jsonb(u.runs));
END
$$;

CREATE FUNCTION larendo.course_settings() RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
    SELECT jsonb_build_object(
        'grades', coalesce((SELECT value FROM larendo.settings WHERE key = 'grades'), 'last'),
        'runs', coalesce((SELECT value FROM larendo.settings WHERE key = 'runs'), '0')::integer,
        'registration', coalesce((SELECT value FROM larendo.settings WHERE key = 'registration'), 'open'))
$$;

-- The tests installed and their question counts; nothing of their content.
CREATE FUNCTION larendo.test_list() RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
    SELECT coalesce(jsonb_agg(jsonb_build_object('name', t.name, 'questions',
                                                 (SELECT count(*) FROM larendo.questions q WHERE q.test = t.name))
                              ORDER BY larendo.test_index(t.name), t.name), '[]')
      FROM larendo.tests t
$$;

-- Begins a run: the user's runs still open are closed first (a killed
-- program escapes nothing), the run is counted now, and its questions go out
-- with their answers in the places drawn for them, without the key, as the
-- program shows them. A retry with the same request id gets the same run.
CREATE FUNCTION larendo.begin_run(p_ticket text, p_test text, p_request text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
DECLARE
    u larendo.users := larendo.ticket_user(p_ticket);
    t larendo.tests;
    r larendo.runs;
    limit_runs integer := coalesce((SELECT value FROM larendo.settings WHERE key = 'runs'), '0')::integer;
    idx integer := larendo.test_index(lower(p_test));
    n_total integer;
    n_asked integer;
    v_run bigint;
    open_run bigint;
    v_questions jsonb;
BEGIN
    SELECT * INTO u FROM larendo.users WHERE id = u.id FOR UPDATE;
    SELECT * INTO r FROM larendo.runs WHERE user_id = u.id AND request = nullif(p_request, '');
    IF FOUND THEN
        RETURN larendo.run_reply(r);
    END IF;
    SELECT * INTO t FROM larendo.tests WHERE name = lower(p_test);
    SELECT count(*) INTO n_total FROM larendo.questions WHERE test = t.name;
    IF t.name IS NULL OR n_total = 0 THEN
        RAISE EXCEPTION 'Тест % не установлен на сервере класса', p_test USING ERRCODE = 'LR002';
    END IF;
    IF idx > 0 AND limit_runs > 0 AND u.runs[idx] >= limit_runs THEN
        RAISE EXCEPTION 'Попытки пройти этот тест исчерпаны: разрешено %, сделано %. Обратитесь к преподавателю',
                        limit_runs, u.runs[idx] USING ERRCODE = 'LR003';
    END IF;
    FOR open_run IN SELECT id FROM larendo.runs WHERE user_id = u.id AND finished IS NULL ORDER BY id LOOP
        PERFORM larendo.close_run(open_run, CASE WHEN (SELECT deadline <= clock_timestamp() FROM larendo.runs
                                                        WHERE id = open_run) THEN 1 ELSE 2 END);
    END LOOP;
    n_asked := CASE WHEN t.draw > 0 AND t.draw < n_total THEN t.draw ELSE n_total END;
    INSERT INTO larendo.runs (token, user_id, request, test, deadline, review, reordered, total, shown)
    VALUES (larendo.new_token(), u.id, nullif(p_request, ''), t.name,
            CASE WHEN t.minutes > 0 THEN clock_timestamp() + make_interval(mins => t.minutes) END,
            t.review, t.shuffle_questions OR n_asked < n_total, n_asked, '{}')
    RETURNING id INTO v_run;
    -- Which questions and in what order: drawn ones stay in file order unless shuffled too.
    INSERT INTO larendo.run_items (run_id, pos, number, answers)
    SELECT v_run, row_number() OVER (ORDER BY CASE WHEN t.shuffle_questions THEN d.r ELSE d.number END), d.number,
           CASE WHEN t.shuffle_answers
                THEN coalesce((SELECT array_agg(a ORDER BY random()) FROM generate_series(1, 5) a
                                WHERE d.answers[a] <> ''), '{}')
                ELSE '{1,2,3,4,5}' END
      FROM (SELECT q.number, q.answers, random() AS r FROM larendo.questions q WHERE q.test = t.name
             ORDER BY random() LIMIT n_asked) d;
    IF idx > 0 THEN
        UPDATE larendo.users SET runs[idx] = runs[idx] + 1, test1_taken = test1_taken OR idx = 1 WHERE id = u.id;
    END IF;
    SELECT jsonb_agg(jsonb_build_object(
               'text', larendo.question_text(q.text, t.shuffle_questions OR n_asked < n_total),
               'answers', (SELECT jsonb_agg(CASE WHEN p > cardinality(i.answers) OR q.answers[i.answers[p]] = '' THEN ''
                                                 WHEN t.shuffle_answers
                                                 THEN larendo.shown_answer(chr(64 + p) || ') '
                                                                           || larendo.answer_body(q.answers[i.answers[p]]))
                                                 ELSE larendo.shown_answer(q.answers[i.answers[p]]) END ORDER BY p)
                             FROM generate_series(1, 5) p))
           ORDER BY i.pos)
      INTO v_questions
      FROM larendo.run_items i JOIN larendo.questions q ON q.test = t.name AND q.number = i.number
     WHERE i.run_id = v_run;
    UPDATE larendo.runs SET shown = jsonb_build_object(
        'run', token, 'test', t.name,
        'settings', jsonb_build_object('shuffle_questions', t.shuffle_questions, 'shuffle_answers', t.shuffle_answers,
                                       'draw', t.draw, 'minutes', t.minutes, 'review', t.review),
        'questions', v_questions)
     WHERE id = v_run
    RETURNING * INTO r;
    PERFORM larendo.notify_class('began');
    RETURN r.shown || jsonb_build_object('seconds_left', CASE WHEN t.minutes > 0 THEN t.minutes * 60 END);
END
$$;

-- Answers question p_question (1 ... n, in the order asked) by its screen
-- position: {"finished": bool}, or {"time_up": true, "finished": true} when
-- the limit has passed (the answer is not taken). A retry of an answer taken
-- gets the same reply and changes nothing; a question out of turn is refused.
CREATE FUNCTION larendo.answer(p_ticket text, p_run text, p_question integer, p_position integer) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
DECLARE
    r larendo.runs := larendo.own_run(p_ticket, p_run);
BEGIN
    IF p_position IS NULL OR p_position NOT BETWEEN 1 AND 5 THEN
        RAISE EXCEPTION 'Ответ % не из вариантов 1–5', p_position USING ERRCODE = 'LR006';
    END IF;
    IF p_question BETWEEN 1 AND r.answered THEN
        RETURN jsonb_build_object('finished', p_question >= r.total);
    END IF;
    IF r.finished IS NOT NULL THEN
        -- The server's clock ended it (the sweep, a sign-in): the program learns the time is up.
        IF r.ending = 1 AND p_question = r.answered + 1 THEN
            RETURN jsonb_build_object('time_up', true, 'finished', true);
        END IF;
        RAISE EXCEPTION 'Это тестирование уже завершено' USING ERRCODE = 'LR005';
    END IF;
    IF p_question IS DISTINCT FROM r.answered + 1 OR p_question > r.total THEN
        RAISE EXCEPTION 'Ответ на вопрос % не ожидается: на сервере отвечено вопросов %', p_question, r.answered
              USING ERRCODE = 'LR011';
    END IF;
    IF r.deadline <= clock_timestamp() THEN
        RETURN jsonb_build_object('time_up', true, 'finished', true);
    END IF;
    -- An empty place counts as a wrong answer, as on the screen.
    UPDATE larendo.run_items SET chosen = coalesce(answers[p_position], 0)
     WHERE run_id = r.id AND pos = p_question;
    UPDATE larendo.runs SET answered = p_question WHERE id = r.id;
    -- A notifying commit holds a lock of the whole cluster until its WAL is on
    -- disk, so a class answering at once would wait on one disk flush after
    -- another. An answer commits without waiting for the flush: what a crash
    -- of the server can take is the last fraction of a second of answers of
    -- runs whose programs lose their connection with it (a run is counted at
    -- its begin and graded at its end, both waited for).
    PERFORM set_config('synchronous_commit', 'off', true);
    PERFORM larendo.notify_class('answered');
    RETURN jsonb_build_object('finished', p_question >= r.total);
END
$$;

-- Ends a run and grades it; a run already finished (a retry, or the server's
-- clock ended it) returns the result it was given then.
CREATE FUNCTION larendo.finish_run(p_ticket text, p_run text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
DECLARE
    r larendo.runs := larendo.own_run(p_ticket, p_run);
BEGIN
    IF r.finished IS NOT NULL THEN
        RETURN r.result;
    END IF;
    RETURN larendo.close_run(r.id, CASE WHEN r.answered >= r.total THEN 0
                                        WHEN r.deadline <= clock_timestamp() THEN 1
                                        ELSE 2 END);
END
$$;

-- How long a run has left by the server's clock, in whole seconds rounded up
-- (0 once it is finished); null without a limit.
CREATE FUNCTION larendo.seconds_left(p_ticket text, p_run text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
DECLARE
    r larendo.runs := larendo.own_run(p_ticket, p_run);
BEGIN
    RETURN jsonb_build_object('seconds_left', CASE WHEN r.finished IS NOT NULL AND r.deadline IS NOT NULL THEN 0
                                                   ELSE larendo.seconds_to(r.deadline) END);
END
$$;

-- Finishes every timed run past its deadline (graded and logged), whether or
-- not its program is still there: the gateway calls it every 20 s.
CREATE FUNCTION larendo.sweep() RETURNS jsonb
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
    SELECT jsonb_build_object('status', 'ok', 'finished', larendo.close_overdue_runs())
$$;

-- ---- the administrator's: each takes the administrator's password first

-- The lines of the test log, or of the answers file, in the order written:
-- one text, a line feed between lines (no line holds one), which is several
-- times quicker to build and read than an array of 100,000 strings.
CREATE FUNCTION larendo.log_lines(p_admin text, p_answers boolean) RETURNS jsonb
LANGUAGE sql VOLATILE AS $$
    SELECT coalesce(larendo.admin_refusal(p_admin), jsonb_build_object('lines', CASE
        WHEN p_answers THEN (SELECT string_agg(line, E'\n' ORDER BY id) FROM larendo.answers_log)
        ELSE (SELECT string_agg(line, E'\n' ORDER BY id) FROM larendo.test_log) END))
$$;

CREATE FUNCTION larendo.test_log(p_admin text) RETURNS jsonb
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
    SELECT larendo.log_lines(p_admin, false)
$$;

CREATE FUNCTION larendo.answers_log(p_admin text) RETURNS jsonb
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
    SELECT larendo.log_lines(p_admin, true)
$$;

-- Every user's grades; a test1 of 1 that no run is known of reads 0, not taken.
CREATE FUNCTION larendo.grade_sheet(p_admin text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
BEGIN
    RETURN coalesce(larendo.admin_refusal(p_admin), jsonb_build_object('rows', (
        SELECT coalesce(jsonb_agg(jsonb_build_array(
                   name, CASE WHEN test1_taken OR grades[1] <> 1 THEN to_jsonb(grades)
                              ELSE to_jsonb(0::smallint || grades[2:12]) END) ORDER BY id), '[]')
          FROM larendo.users)));
END
$$;

-- A password the administrator sets must be one a student could type at a sign-in.
CREATE FUNCTION larendo.check_new_password(p text) RETURNS void
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF char_length(p) > larendo.max_password_length() THEN
        RAISE EXCEPTION 'Пароль длиннее % символов', larendo.max_password_length() USING ERRCODE = 'LR012';
    END IF;
END
$$;

CREATE FUNCTION larendo.reset_password(p_admin text, p_name text, p_password text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
DECLARE
    refusal jsonb := larendo.admin_refusal(p_admin);
BEGIN
    IF refusal IS NOT NULL THEN
        RETURN refusal;
    END IF;
    IF EXISTS (SELECT 1 FROM larendo.admin WHERE larendo.name_key(login) = larendo.name_key(p_name)) THEN
        RETURN jsonb_build_object('status', 'ok', 'management', 'AdminLogin');
    END IF;
    IF p_password IS NULL OR p_password = '' THEN
        RETURN jsonb_build_object('status', 'ok', 'management', 'EmptyPassword');
    END IF;
    PERFORM larendo.check_new_password(p_password);
    UPDATE larendo.users SET password_hash = larendo.hash_password(p_password) WHERE name_key = larendo.name_key(p_name);
    IF NOT FOUND THEN
        RETURN jsonb_build_object('status', 'ok', 'management', 'NotRegistered');
    END IF;
    DELETE FROM larendo.attempts WHERE kind = 's' AND key = larendo.name_key(p_name);
    RETURN jsonb_build_object('status', 'ok', 'management', 'Done');
END
$$;

CREATE FUNCTION larendo.remove_as_teacher(p_admin text, p_name text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
DECLARE
    refusal jsonb := larendo.admin_refusal(p_admin);
BEGIN
    IF refusal IS NOT NULL THEN
        RETURN refusal;
    END IF;
    IF EXISTS (SELECT 1 FROM larendo.admin WHERE larendo.name_key(login) = larendo.name_key(p_name)) THEN
        RETURN jsonb_build_object('status', 'ok', 'management', 'AdminLogin');
    END IF;
    DELETE FROM larendo.users WHERE name_key = larendo.name_key(p_name);
    RETURN jsonb_build_object('status', 'ok', 'management', CASE WHEN FOUND THEN 'Done' ELSE 'NotRegistered' END);
END
$$;

CREATE FUNCTION larendo.admin_settings(p_admin text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
BEGIN
    RETURN coalesce(larendo.admin_refusal(p_admin), (
        SELECT jsonb_build_object('status', 'ok', 'login', login,
                                  'log_path', coalesce((SELECT value FROM larendo.settings WHERE key = 'log_path'), ''))
          FROM larendo.admin));
END
$$;

-- A new login and password (an empty password keeps the old one) and the test log's path as the folder names it.
CREATE FUNCTION larendo.set_admin_settings(p_admin text, p_login text, p_password text, p_log_path text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
DECLARE
    refusal jsonb := larendo.admin_refusal(p_admin);
BEGIN
    IF refusal IS NOT NULL THEN
        RETURN refusal;
    END IF;
    IF coalesce(p_login, '') = '' THEN
        RAISE EXCEPTION 'Логин администратора не может быть пустым' USING ERRCODE = 'LR007';
    END IF;
    IF EXISTS (SELECT 1 FROM larendo.users WHERE name_key = larendo.name_key(p_login)) THEN
        RAISE EXCEPTION 'Логин «%» занят зарегистрированным пользователем', p_login USING ERRCODE = 'LR008';
    END IF;
    PERFORM larendo.check_new_password(p_password);
    UPDATE larendo.admin SET login = p_login,
           password_hash = CASE WHEN coalesce(p_password, '') = '' THEN password_hash
                                ELSE larendo.hash_password(p_password) END;
    INSERT INTO larendo.settings VALUES ('log_path', coalesce(p_log_path, ''))
    ON CONFLICT (key) DO UPDATE SET value = excluded.value;
    RETURN jsonb_build_object('status', 'ok');
END
$$;

CREATE FUNCTION larendo.set_course_settings(p_admin text, p_grades text, p_runs integer) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
DECLARE
    refusal jsonb := larendo.admin_refusal(p_admin);
BEGIN
    IF refusal IS NOT NULL THEN
        RETURN refusal;
    END IF;
    IF p_grades NOT IN ('last', 'best') OR p_runs NOT BETWEEN 0 AND 99 THEN
        RAISE EXCEPTION 'Настройки курса вне допустимых значений' USING ERRCODE = 'LR009';
    END IF;
    INSERT INTO larendo.settings VALUES ('grades', p_grades), ('runs', p_runs::text)
    ON CONFLICT (key) DO UPDATE SET value = excluded.value;
    RETURN jsonb_build_object('status', 'ok');
END
$$;

-- Opens or closes the students' own registration; the teacher's import_class works either way.
CREATE FUNCTION larendo.set_registration(p_admin text, p_open boolean) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
DECLARE
    refusal jsonb := larendo.admin_refusal(p_admin);
BEGIN
    IF refusal IS NOT NULL THEN
        RETURN refusal;
    END IF;
    IF p_open IS NULL THEN
        RAISE EXCEPTION 'Не сказано, открыть регистрацию или закрыть' USING ERRCODE = 'LR009';
    END IF;
    INSERT INTO larendo.settings VALUES ('registration', CASE WHEN p_open THEN 'open' ELSE 'closed' END)
    ON CONFLICT (key) DO UPDATE SET value = excluded.value;
    RETURN jsonb_build_object('status', 'ok');
END
$$;

-- Registers the teacher's list of the class, [[name, first password], ...],
-- each by the rules of registration, whether registration is open or not:
-- {"status": "ok", "results": [{"name": …, "refusal": "None" | …}, ...]} in
-- the order given (a character refusal names its character, as registration does).
CREATE FUNCTION larendo.import_class(p_admin text, p_rows jsonb) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
DECLARE
    refusal jsonb := larendo.admin_refusal(p_admin);
    item jsonb;
    results jsonb := '[]';
BEGIN
    IF refusal IS NOT NULL THEN
        RETURN refusal;
    END IF;
    IF jsonb_typeof(p_rows) IS DISTINCT FROM 'array'
       OR EXISTS (SELECT 1 FROM jsonb_array_elements(p_rows) e
                   WHERE (CASE WHEN jsonb_typeof(e) <> 'array' THEN true
                               WHEN jsonb_array_length(e) <> 2 THEN true
                               ELSE jsonb_typeof(e->0) <> 'string' OR jsonb_typeof(e->1) <> 'string' END)) THEN
        RAISE EXCEPTION 'Список класса не прочитан: нужны пары [имя, пароль]' USING ERRCODE = 'LR013';
    END IF;
    FOR item IN SELECT e.value FROM jsonb_array_elements(p_rows) WITH ORDINALITY AS e(value, n) ORDER BY e.n LOOP
        results := results || jsonb_build_array(jsonb_build_object('name', item->>0)
                                                || larendo.add_user(item->>0, item->>1, NULL));
    END LOOP;
    RETURN jsonb_build_object('status', 'ok', 'results', results);
END
$$;

-- Installs (or replaces) a test: settings {"shuffle_questions", "shuffle_answers",
-- "draw", "minutes", "review"} and questions [{"text", "answers": [5], "correct"}],
-- numbered 1 ... n in their order.
CREATE FUNCTION larendo.install_test(p_admin text, p_name text, p_settings jsonb, p_questions jsonb) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
DECLARE
    refusal jsonb := larendo.admin_refusal(p_admin);
BEGIN
    IF refusal IS NOT NULL THEN
        RETURN refusal;
    END IF;
    PERFORM larendo.store_test(p_name, p_settings, p_questions);
    RETURN jsonb_build_object('status', 'ok');
END
$$;

-- The correct answers of a test, [n - 1] for question n (0 for none): the teacher's analysis needs them.
CREATE FUNCTION larendo.test_key(p_admin text, p_test text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
BEGIN
    RETURN coalesce(larendo.admin_refusal(p_admin), jsonb_build_object('status', 'ok', 'correct', (
        SELECT coalesce(jsonb_agg(CASE WHEN correct ~ '^[1-5]$' THEN correct::integer ELSE 0 END ORDER BY number), '[]')
          FROM larendo.questions WHERE test = lower(p_test))));
END
$$;

-- Who is at a computer now (heard from in the last minute) and where each
-- open run stands, and the runs finished in the last hour: the teacher's
-- view of the class now. Runs past their time are finished first.
CREATE FUNCTION larendo.class_now(p_admin text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, larendo_crypto, pg_temp AS $$
DECLARE
    refusal jsonb := larendo.admin_refusal(p_admin);
BEGIN
    IF refusal IS NOT NULL THEN
        RETURN refusal;
    END IF;
    PERFORM larendo.close_overdue_runs();
    RETURN jsonb_build_object(
        'status', 'ok',
        'signed_in', (SELECT coalesce(jsonb_agg(DISTINCT u.name), '[]')
                        FROM larendo.sessions s JOIN larendo.users u ON u.id = s.user_id
                       WHERE s.last_seen > clock_timestamp() - interval '60 seconds'
                         AND s.started > clock_timestamp() - interval '16 hours'),
        'open', (SELECT coalesce(jsonb_agg(jsonb_build_object(
                     'name', u.name, 'test', r.test, 'question', least(r.answered + 1, r.total), 'total', r.total,
                     'seconds_left', larendo.seconds_to(r.deadline))
                     ORDER BY r.started), '[]')
                   FROM larendo.runs r JOIN larendo.users u ON u.id = r.user_id WHERE r.finished IS NULL),
        'finished', (SELECT coalesce(jsonb_agg(jsonb_build_object('name', u.name, 'test', r.test, 'grade', r.grade)
                                               ORDER BY r.finished DESC), '[]')
                       FROM larendo.runs r JOIN larendo.users u ON u.id = r.user_id
                      WHERE r.finished > clock_timestamp() - interval '1 hour'));
END
$$;

-- ---- who may call what

-- PostgreSQL 15 makes new databases so; one upgraded from an older version
-- lets anyone create in public. Revoked only where granted, by whoever may:
-- a REVOKE of nothing is a warning on the technician's screen.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_namespace n, aclexplode(n.nspacl) a
                WHERE n.nspname = 'public' AND a.grantee = 0 AND a.privilege_type = 'CREATE')
       AND pg_has_role((SELECT nspowner FROM pg_namespace WHERE nspname = 'public'), 'USAGE') THEN
        REVOKE CREATE ON SCHEMA public FROM PUBLIC;
    END IF;
END
$$;
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA larendo FROM PUBLIC;
GRANT USAGE ON SCHEMA larendo TO larendo_class;
GRANT EXECUTE ON FUNCTION
    larendo.register_user(text, text, text), larendo.remove_user(text, text), larendo.sign_in(text, text),
    larendo.admin_sign_in(text, text), larendo.admin_check(text), larendo.sign_out(text), larendo.heartbeat(text),
    larendo.user_names(), larendo.my_grades(text), larendo.course_settings(), larendo.test_list(),
    larendo.begin_run(text, text, text), larendo.answer(text, text, integer, integer), larendo.finish_run(text, text),
    larendo.seconds_left(text, text), larendo.sweep(), larendo.test_log(text), larendo.answers_log(text),
    larendo.grade_sheet(text), larendo.reset_password(text, text, text), larendo.remove_as_teacher(text, text),
    larendo.admin_settings(text), larendo.set_admin_settings(text, text, text, text),
    larendo.set_course_settings(text, text, integer), larendo.set_registration(text, boolean),
    larendo.import_class(text, jsonb), larendo.install_test(text, text, jsonb, jsonb), larendo.test_key(text, text),
    larendo.class_now(text)
TO larendo_class;

INSERT INTO larendo.settings VALUES ('schema', '2'), ('registration', 'open');
