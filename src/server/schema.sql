-- The class server's schema: run once, in one transaction, by the role that
-- owns the database (larendo --server-init). The class's programs log in as
-- larendo_class, which holds no privilege on any table, sequence or view: it
-- may only call the functions granted at the end, each SECURITY DEFINER with
-- its own search_path. Every API function returns jsonb; a refusal that must
-- leave a trace (a wrong password counted) is returned, not raised, since a
-- raise would roll the trace back.

-- Before this text the program has made the schema larendo and pgcrypto in
-- it (or found pgcrypto elsewhere): CRYPTO_SCHEMA names where.

SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp;

-- Course settings and the server's own: schema (version), grades (last|best),
-- runs (limit, 0 for none), log_path (the test log's path in the folder it came from).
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
    name_key text GENERATED ALWAYS AS (lower(name COLLATE "und-x-icu")) STORED UNIQUE,
    password_hash text NOT NULL,
    grades smallint[] NOT NULL DEFAULT '{1,0,0,0,0,0,0,0,0,0,0,0}',
    runs integer[] NOT NULL DEFAULT '{0,0,0,0,0,0,0,0,0,0,0,0}',
    -- Registration stores test1 as 1: whether that 1 is a grade (a run of test1 is known).
    test1_taken boolean NOT NULL DEFAULT false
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

-- A signed-in program: its ticket names the user in every later call.
CREATE TABLE larendo.sessions (
    ticket text PRIMARY KEY,
    user_id integer NOT NULL REFERENCES larendo.users ON DELETE CASCADE,
    started timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX ON larendo.sessions (user_id);
CREATE INDEX ON larendo.sessions (started);

CREATE TABLE larendo.runs (
    id bigserial PRIMARY KEY,
    token text NOT NULL UNIQUE,
    user_id integer NOT NULL REFERENCES larendo.users ON DELETE CASCADE,
    test text NOT NULL,
    started timestamptz NOT NULL DEFAULT now(),
    deadline timestamptz, -- null: no time limit
    review smallint NOT NULL,
    reordered boolean NOT NULL,
    total integer NOT NULL,
    answered integer NOT NULL DEFAULT 0,
    finished timestamptz,
    ending smallint, -- 0 answered, 1 time up, 2 left
    correct integer,
    grade integer,
    stored_grade integer
);
CREATE INDEX ON larendo.runs (user_id) WHERE finished IS NULL;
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

-- Wrong passwords per name (kind 's': a student, 'a': the administrator).
CREATE TABLE larendo.attempts (
    kind "char" NOT NULL,
    key text NOT NULL,
    failures integer NOT NULL DEFAULT 0,
    not_before timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (kind, key)
);

-- ---- the course folder as --server-init found it
-- The bytes of the folder's files that export gives back (the user list,
-- users.ini, tumb.db, course.ini, the test files, the test log and the
-- answers file), by their path in the folder as it spelt them: export starts
-- from them and changes only what the server changed. The owner's alone: the
-- class has no privilege on it (users.ini holds the folder's passwords).
CREATE TABLE larendo.folder_files (
    path text PRIMARY KEY,
    bytes bytea NOT NULL
);

-- ---- helpers: not granted to the class

CREATE FUNCTION larendo.name_key(p text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT lower(p COLLATE "und-x-icu") $$;

-- The helpers that call pgcrypto carry the path to it, whoever calls them.
CREATE FUNCTION larendo.new_token() RETURNS text
LANGUAGE sql VOLATILE SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$ SELECT encode(gen_random_bytes(18), 'hex') $$;

CREATE FUNCTION larendo.hash_password(p text) RETURNS text
LANGUAGE sql VOLATILE SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$ SELECT crypt(p, gen_salt('bf', 8)) $$;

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

-- Seconds to wait before the next password of a name may be tried; 0: now.
CREATE FUNCTION larendo.wait_seconds(p_kind "char", p_key text) RETURNS integer
LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT ceil(extract(epoch FROM not_before - clock_timestamp()))::integer
                     FROM larendo.attempts WHERE kind = p_kind AND key = p_key AND not_before > clock_timestamp()), 0)
$$;

-- Counts a wrong password: from the fourth in a row on, the name waits 5, 10,
-- 20 ... up to 60 seconds before its next try (a typing slip costs nothing).
CREATE FUNCTION larendo.count_failure(p_kind "char", p_key text) RETURNS void
LANGUAGE sql VOLATILE AS $$
    INSERT INTO larendo.attempts AS a (kind, key, failures, not_before) VALUES (p_kind, p_key, 1, clock_timestamp())
    ON CONFLICT (kind, key) DO UPDATE
        SET failures = a.failures + 1,
            not_before = clock_timestamp()
                         + CASE WHEN a.failures + 1 <= 3 THEN interval '0'
                                ELSE make_interval(secs => least(60, 5 * power(2, least(a.failures + 1 - 4, 4))::integer)) END
$$;

CREATE FUNCTION larendo.clear_failures(p_kind "char", p_key text) RETURNS void
LANGUAGE sql VOLATILE AS $$ DELETE FROM larendo.attempts WHERE kind = p_kind AND key = p_key $$;

-- Checks a password against a hash under the name's delay: null when it
-- matches, otherwise the refusal to return ({"status": "wrong_password"} or
-- {"status": "wait", "seconds": n}).
CREATE FUNCTION larendo.password_refusal(p_kind "char", p_key text, p_password text, p_hash text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
DECLARE
    wait integer := larendo.wait_seconds(p_kind, p_key);
BEGIN
    IF wait > 0 THEN
        RETURN jsonb_build_object('status', 'wait', 'seconds', wait);
    END IF;
    IF p_hash IS NOT NULL AND p_password IS NOT NULL AND crypt(p_password, p_hash) = p_hash THEN
        PERFORM larendo.clear_failures(p_kind, p_key);
        RETURN NULL;
    END IF;
    PERFORM larendo.count_failure(p_kind, p_key);
    RETURN jsonb_build_object('status', 'wrong_password');
END
$$;

CREATE FUNCTION larendo.admin_refusal(p_password text) RETURNS jsonb
LANGUAGE sql VOLATILE AS $$
    SELECT larendo.password_refusal('a', '', p_password, (SELECT password_hash FROM larendo.admin))
$$;

-- The user a ticket names; raises when none does.
CREATE FUNCTION larendo.ticket_user(p_ticket text) RETURNS larendo.users
LANGUAGE plpgsql STABLE AS $$
DECLARE
    u larendo.users;
BEGIN
    SELECT users.* INTO u FROM larendo.sessions JOIN larendo.users ON users.id = sessions.user_id
    WHERE sessions.ticket = p_ticket;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Вход на сервер класса устарел: войдите снова' USING ERRCODE = 'LR001';
    END IF;
    RETURN u;
END
$$;

-- Why a name or password typed for registration cannot be stored, as the
-- program's own check says it: null when they can.
CREATE FUNCTION larendo.registration_refusal(p_name text, p_password text) RETURNS jsonb
LANGUAGE plpgsql STABLE AS $$
DECLARE
    c text;
    in_password boolean;
BEGIN
    IF p_name IS NULL OR p_name = '' THEN
        RETURN jsonb_build_object('refusal', 'EmptyName');
    END IF;
    IF p_name ~ '^\s' OR p_name ~ '\s$' THEN
        RETURN jsonb_build_object('refusal', 'BlankAtEdge');
    END IF;
    c := substring(p_name FROM '[][|]');
    IF c IS NOT NULL THEN
        RETURN jsonb_build_object('refusal', 'ForbiddenCharacter', 'character', c);
    END IF;
    FOREACH in_password IN ARRAY ARRAY[false, true] LOOP
        c := substring(CASE WHEN in_password THEN coalesce(p_password, '') ELSE p_name END
                       FROM '[\x01-\x1f\x7f]');
        IF c IS NOT NULL THEN
            RETURN jsonb_build_object('refusal', 'ControlCharacter', 'character', c, 'in_password', in_password);
        END IF;
        FOR c IN SELECT regexp_split_to_table(CASE WHEN in_password THEN coalesce(p_password, '') ELSE p_name END, '')
        LOOP
            BEGIN
                PERFORM convert_to(c, 'WIN1251');
            EXCEPTION WHEN untranslatable_character OR character_not_in_repertoire THEN
                RETURN jsonb_build_object('refusal', 'UnencodableCharacter', 'character', c, 'in_password', in_password);
            END;
        END LOOP;
    END LOOP;
    IF char_length(p_name) > 64 THEN
        RETURN jsonb_build_object('refusal', 'TooLong');
    END IF;
    IF EXISTS (SELECT 1 FROM larendo.admin WHERE larendo.name_key(login) = larendo.name_key(p_name)) THEN
        RETURN jsonb_build_object('refusal', 'AdministratorName');
    END IF;
    IF p_password IS NULL OR p_password = '' THEN
        RETURN jsonb_build_object('refusal', 'EmptyPassword');
    END IF;
    RETURN NULL;
END
$$;

CREATE FUNCTION larendo.notify_class(what text) RETURNS void
LANGUAGE sql VOLATILE AS $$ SELECT pg_notify('larendo_class', what) $$;

-- Ends a run: questions left unanswered count as wrong; grades it, stores the
-- grade the course keeps, and appends its log and answers lines. The result
-- as finish_run returns it.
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
    v_at timestamptz := now();
BEGIN
    SELECT * INTO r FROM larendo.runs WHERE id = p_run FOR UPDATE;
    SELECT * INTO u FROM larendo.users WHERE id = r.user_id FOR UPDATE;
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
    UPDATE larendo.runs SET finished = v_at, ending = p_ending, correct = n_correct, grade = g, stored_grade = stored
     WHERE id = p_run;
    INSERT INTO larendo.test_log (line)
    VALUES (u.name || ' | ' || to_char(v_at, 'HH24:MI:SS') || ' | ' || to_char(v_at, 'DD.MM.YYYY') || ' | ' || r.test
            || ' | ' || g);
    INSERT INTO larendo.answers_log (line)
    SELECT u.name || ' | ' || to_char(v_at, 'DD.MM.YYYY HH24:MI:SS') || ' | ' || r.test || ' | '
           || string_agg(i.number::text, ' ' ORDER BY i.pos) || ' | ' || string_agg(i.chosen::text, ' ' ORDER BY i.pos)
      FROM larendo.run_items i WHERE i.run_id = p_run;
    IF r.review > 0 THEN
        SELECT coalesce(jsonb_agg(jsonb_build_object(
                   'position', i.pos,
                   'question', larendo.question_text(q.text, r.reordered),
                   'chosen', CASE WHEN i.chosen = 0 THEN NULL ELSE btrim(larendo.answer_body(q.answers[i.chosen])) END,
                   'correct', CASE WHEN r.review = 2 AND q.correct ~ '^[1-5]$'
                                   THEN btrim(larendo.answer_body(q.answers[q.correct::integer])) END)
                   ORDER BY i.pos), '[]')
          INTO review
          FROM larendo.run_items i JOIN larendo.questions q ON q.test = r.test AND q.number = i.number
         WHERE i.run_id = p_run AND NOT (i.chosen <> 0 AND q.correct IS NOT DISTINCT FROM i.chosen::text);
    END IF;
    PERFORM larendo.notify_class('finished');
    RETURN jsonb_build_object('test', r.test, 'correct', n_correct, 'total', r.total, 'grade', g,
                              'stored_grade', stored, 'policy', policy, 'ending', p_ending, 'wrong', wrong,
                              'review', review);
END
$$;

-- ---- the class's API

CREATE FUNCTION larendo.register_user(p_name text, p_password text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
DECLARE
    refusal jsonb := larendo.registration_refusal(p_name, p_password);
BEGIN
    IF refusal IS NOT NULL THEN
        RETURN refusal;
    END IF;
    INSERT INTO larendo.users (name, password_hash) VALUES (p_name, larendo.hash_password(p_password))
    ON CONFLICT (name_key) DO NOTHING;
    IF NOT FOUND THEN
        RETURN jsonb_build_object('refusal', 'AlreadyRegistered');
    END IF;
    RETURN jsonb_build_object('refusal', 'None');
END
$$;

CREATE FUNCTION larendo.remove_user(p_name text, p_password text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
DECLARE
    u larendo.users;
    refusal jsonb;
BEGIN
    SELECT * INTO u FROM larendo.users WHERE name_key = larendo.name_key(p_name) FOR UPDATE;
    refusal := larendo.password_refusal('s', larendo.name_key(p_name), p_password, u.password_hash);
    IF refusal IS NOT NULL THEN
        RETURN refusal;
    END IF;
    DELETE FROM larendo.users WHERE id = u.id;
    RETURN jsonb_build_object('status', 'ok');
END
$$;

CREATE FUNCTION larendo.sign_in(p_name text, p_password text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
DECLARE
    u larendo.users;
    refusal jsonb;
    t text := larendo.new_token();
BEGIN
    SELECT * INTO u FROM larendo.users WHERE name_key = larendo.name_key(p_name);
    refusal := larendo.password_refusal('s', larendo.name_key(p_name), p_password, u.password_hash);
    IF refusal IS NOT NULL THEN
        RETURN refusal;
    END IF;
    -- A sign-in lasts a school day; older ones are forgotten here rather than by a job of their own.
    DELETE FROM larendo.sessions WHERE started < now() - interval '16 hours';
    INSERT INTO larendo.sessions (ticket, user_id) VALUES (t, u.id);
    PERFORM larendo.notify_class('signed_in');
    RETURN jsonb_build_object('status', 'ok', 'ticket', t, 'name', u.name, 'grades', to_jsonb(u.grades),
                              'runs', to_jsonb(u.runs));
END
$$;

CREATE FUNCTION larendo.admin_sign_in(p_login text, p_password text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
DECLARE
    refusal jsonb;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM larendo.admin WHERE login = p_login) THEN
        -- A wrong login counts like a wrong password, so neither can be guessed apart.
        refusal := larendo.password_refusal('a', '', NULL, NULL);
    ELSE
        refusal := larendo.admin_refusal(p_password);
    END IF;
    RETURN coalesce(refusal, jsonb_build_object('status', 'ok'));
END
$$;

CREATE FUNCTION larendo.sign_out(p_ticket text) RETURNS jsonb
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
    DELETE FROM larendo.sessions WHERE ticket = p_ticket;
    SELECT larendo.notify_class('signed_out');
    SELECT jsonb_build_object('status', 'ok');
$$;

-- The names a class chooses from, as the user list orders them.
CREATE FUNCTION larendo.user_names() RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
    SELECT coalesce(jsonb_agg(name ORDER BY id), '[]') FROM larendo.users
$$;

CREATE FUNCTION larendo.my_grades(p_ticket text) RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
DECLARE
    u larendo.users := larendo.ticket_user(p_ticket);
BEGIN
    RETURN jsonb_build_object('grades', to_jsonb(u.grades), 'runs', to_jsonb(u.runs));
END
$$;

CREATE FUNCTION larendo.course_settings() RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
    SELECT jsonb_build_object(
        'grades', coalesce((SELECT value FROM larendo.settings WHERE key = 'grades'), 'last'),
        'runs', coalesce((SELECT value FROM larendo.settings WHERE key = 'runs'), '0')::integer)
$$;

-- The tests installed and their question counts; nothing of their content.
CREATE FUNCTION larendo.test_list() RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
    SELECT coalesce(jsonb_agg(jsonb_build_object('name', t.name, 'questions',
                                                 (SELECT count(*) FROM larendo.questions q WHERE q.test = t.name))
                              ORDER BY larendo.test_index(t.name), t.name), '[]')
      FROM larendo.tests t
$$;

-- Begins a run: the user's runs still open are closed first (a killed
-- program escapes nothing), the run is counted now, and its questions go out
-- with their answers in the places drawn for them, without the key.
CREATE FUNCTION larendo.begin_run(p_ticket text, p_test text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
DECLARE
    u larendo.users := larendo.ticket_user(p_ticket);
    t larendo.tests;
    limit_runs integer := coalesce((SELECT value FROM larendo.settings WHERE key = 'runs'), '0')::integer;
    idx integer := larendo.test_index(lower(p_test));
    n_total integer;
    n_asked integer;
    v_run bigint;
    v_token text := larendo.new_token();
    open_run bigint;
    v_questions jsonb;
BEGIN
    SELECT * INTO t FROM larendo.tests WHERE name = lower(p_test);
    SELECT count(*) INTO n_total FROM larendo.questions WHERE test = t.name;
    IF t.name IS NULL OR n_total = 0 THEN
        RAISE EXCEPTION 'Тест % не установлен на сервере класса', p_test USING ERRCODE = 'LR002';
    END IF;
    SELECT * INTO u FROM larendo.users WHERE id = u.id FOR UPDATE;
    IF idx > 0 AND limit_runs > 0 AND u.runs[idx] >= limit_runs THEN
        RAISE EXCEPTION 'Попытки пройти этот тест исчерпаны: разрешено %, сделано %. Обратитесь к преподавателю',
                        limit_runs, u.runs[idx] USING ERRCODE = 'LR003';
    END IF;
    FOR open_run IN SELECT id FROM larendo.runs WHERE user_id = u.id AND finished IS NULL ORDER BY id LOOP
        PERFORM larendo.close_run(open_run, CASE WHEN (SELECT deadline <= now() FROM larendo.runs WHERE id = open_run)
                                                 THEN 1 ELSE 2 END);
    END LOOP;
    n_asked := CASE WHEN t.draw > 0 AND t.draw < n_total THEN t.draw ELSE n_total END;
    INSERT INTO larendo.runs (token, user_id, test, deadline, review, reordered, total)
    VALUES (v_token, u.id, t.name,
            CASE WHEN t.minutes > 0 THEN now() + make_interval(mins => t.minutes) END,
            t.review, t.shuffle_questions OR n_asked < n_total, n_asked)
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
                                                 THEN chr(64 + p) || ') ' || larendo.answer_body(q.answers[i.answers[p]])
                                                 ELSE q.answers[i.answers[p]] END ORDER BY p)
                             FROM generate_series(1, 5) p))
           ORDER BY i.pos)
      INTO v_questions
      FROM larendo.run_items i JOIN larendo.questions q ON q.test = t.name AND q.number = i.number
     WHERE i.run_id = v_run;
    PERFORM larendo.notify_class('began');
    RETURN jsonb_build_object(
        'run', v_token, 'test', t.name,
        'settings', jsonb_build_object('shuffle_questions', t.shuffle_questions, 'shuffle_answers', t.shuffle_answers,
                                       'draw', t.draw, 'minutes', t.minutes, 'review', t.review),
        'seconds_left', CASE WHEN t.minutes > 0 THEN t.minutes * 60 END,
        'questions', v_questions);
END
$$;

-- The run of this ticket with that token, locked; raises for any other. The
-- user's row is locked first, as begin_run locks it, so that two programs of
-- one student never wait for each other crosswise.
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
    IF r.finished IS NOT NULL THEN
        RAISE EXCEPTION 'Это тестирование уже завершено' USING ERRCODE = 'LR005';
    END IF;
    RETURN r;
END
$$;

-- Answers the question on screen by position: {"finished": bool}, or
-- {"time_up": true} when the limit has passed (the answer is not taken).
CREATE FUNCTION larendo.answer(p_ticket text, p_run text, p_position integer) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
DECLARE
    r larendo.runs := larendo.own_run(p_ticket, p_run);
BEGIN
    IF p_position IS NULL OR p_position NOT BETWEEN 1 AND 5 THEN
        RAISE EXCEPTION 'Ответ % не из вариантов 1–5', p_position USING ERRCODE = 'LR006';
    END IF;
    IF r.deadline IS NOT NULL AND r.deadline <= now() THEN
        RETURN jsonb_build_object('time_up', true, 'finished', true);
    END IF;
    IF r.answered >= r.total THEN
        RETURN jsonb_build_object('finished', true);
    END IF;
    -- An empty place counts as a wrong answer, as on the screen.
    UPDATE larendo.run_items SET chosen = coalesce(answers[p_position], 0)
     WHERE run_id = r.id AND pos = r.answered + 1;
    UPDATE larendo.runs SET answered = answered + 1 WHERE id = r.id;
    -- A notifying commit holds a lock of the whole cluster until its WAL is on
    -- disk, so a class answering at once would wait on one disk flush after
    -- another. An answer commits without waiting for the flush: what a crash
    -- of the server can take is the last fraction of a second of answers of
    -- runs whose programs lose their connection with it (a run is counted at
    -- its begin and graded at its end, both waited for).
    PERFORM set_config('synchronous_commit', 'off', true);
    PERFORM larendo.notify_class('answered');
    RETURN jsonb_build_object('finished', r.answered + 1 >= r.total);
END
$$;

CREATE FUNCTION larendo.finish_run(p_ticket text, p_run text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
DECLARE
    r larendo.runs := larendo.own_run(p_ticket, p_run);
BEGIN
    RETURN larendo.close_run(r.id, CASE WHEN r.answered >= r.total THEN 0
                                        WHEN r.deadline IS NOT NULL AND r.deadline <= now() THEN 1
                                        ELSE 2 END);
END
$$;

-- How long a run has left by the server's clock, in whole seconds rounded up; null without a limit.
CREATE FUNCTION larendo.seconds_left(p_ticket text, p_run text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
DECLARE
    r larendo.runs := larendo.own_run(p_ticket, p_run);
BEGIN
    RETURN jsonb_build_object('seconds_left',
        CASE WHEN r.deadline IS NOT NULL THEN greatest(0, ceil(extract(epoch FROM r.deadline - now())))::integer END);
END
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
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
    SELECT larendo.log_lines(p_admin, false)
$$;

CREATE FUNCTION larendo.answers_log(p_admin text) RETURNS jsonb
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
    SELECT larendo.log_lines(p_admin, true)
$$;

-- Every user's grades; a test1 of 1 that no run is known of reads 0, not taken.
CREATE FUNCTION larendo.grade_sheet(p_admin text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
BEGIN
    RETURN coalesce(larendo.admin_refusal(p_admin), jsonb_build_object('rows', (
        SELECT coalesce(jsonb_agg(jsonb_build_array(
                   name, CASE WHEN test1_taken OR grades[1] <> 1 THEN to_jsonb(grades)
                              ELSE to_jsonb(0::smallint || grades[2:12]) END) ORDER BY id), '[]')
          FROM larendo.users)));
END
$$;

CREATE FUNCTION larendo.reset_password(p_admin text, p_name text, p_password text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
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
    UPDATE larendo.users SET password_hash = larendo.hash_password(p_password) WHERE name_key = larendo.name_key(p_name);
    IF NOT FOUND THEN
        RETURN jsonb_build_object('status', 'ok', 'management', 'NotRegistered');
    END IF;
    DELETE FROM larendo.attempts WHERE kind = 's' AND key = larendo.name_key(p_name);
    RETURN jsonb_build_object('status', 'ok', 'management', 'Done');
END
$$;

CREATE FUNCTION larendo.remove_as_teacher(p_admin text, p_name text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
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
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
BEGIN
    RETURN coalesce(larendo.admin_refusal(p_admin), (
        SELECT jsonb_build_object('status', 'ok', 'login', login,
                                  'log_path', coalesce((SELECT value FROM larendo.settings WHERE key = 'log_path'), ''))
          FROM larendo.admin));
END
$$;

-- A new login and password (an empty password keeps the old one) and the test log's path as the folder names it.
CREATE FUNCTION larendo.set_admin_settings(p_admin text, p_login text, p_password text, p_log_path text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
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
    UPDATE larendo.admin SET login = p_login,
           password_hash = CASE WHEN coalesce(p_password, '') = '' THEN password_hash
                                ELSE larendo.hash_password(p_password) END;
    INSERT INTO larendo.settings VALUES ('log_path', coalesce(p_log_path, ''))
    ON CONFLICT (key) DO UPDATE SET value = excluded.value;
    RETURN jsonb_build_object('status', 'ok');
END
$$;

CREATE FUNCTION larendo.set_course_settings(p_admin text, p_grades text, p_runs integer) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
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

-- Installs (or replaces) a test: settings {"shuffle_questions", "shuffle_answers",
-- "draw", "minutes", "review"} and questions [{"text", "answers": [5], "correct"}],
-- numbered 1 ... n in their order.
CREATE FUNCTION larendo.install_test(p_admin text, p_name text, p_settings jsonb, p_questions jsonb) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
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
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
BEGIN
    RETURN coalesce(larendo.admin_refusal(p_admin), jsonb_build_object('status', 'ok', 'correct', (
        SELECT coalesce(jsonb_agg(CASE WHEN correct ~ '^[1-5]$' THEN correct::integer ELSE 0 END ORDER BY number), '[]')
          FROM larendo.questions WHERE test = lower(p_test))));
END
$$;

-- Who is signed in and where each open run stands, and the runs finished in
-- the last hour: the teacher's view of the class now.
CREATE FUNCTION larendo.class_now(p_admin text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo, CRYPTO_SCHEMA, pg_temp AS $$
BEGIN
    RETURN coalesce(larendo.admin_refusal(p_admin), jsonb_build_object(
        'status', 'ok',
        'signed_in', (SELECT coalesce(jsonb_agg(DISTINCT u.name), '[]')
                        FROM larendo.sessions s JOIN larendo.users u ON u.id = s.user_id),
        'open', (SELECT coalesce(jsonb_agg(jsonb_build_object(
                     'name', u.name, 'test', r.test, 'question', least(r.answered + 1, r.total), 'total', r.total,
                     'seconds_left', CASE WHEN r.deadline IS NOT NULL
                                          THEN greatest(0, ceil(extract(epoch FROM r.deadline - now())))::integer END)
                     ORDER BY r.started), '[]')
                   FROM larendo.runs r JOIN larendo.users u ON u.id = r.user_id WHERE r.finished IS NULL),
        'finished', (SELECT coalesce(jsonb_agg(jsonb_build_object('name', u.name, 'test', r.test, 'grade', r.grade)
                                               ORDER BY r.finished DESC), '[]')
                       FROM larendo.runs r JOIN larendo.users u ON u.id = r.user_id
                      WHERE r.finished > now() - interval '1 hour')));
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

-- ---- who may call what

-- PostgreSQL 15 makes new databases so; one upgraded from an older version lets anyone create in public.
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA larendo FROM PUBLIC;
REVOKE ALL ON SCHEMA larendo FROM PUBLIC;
GRANT USAGE ON SCHEMA larendo TO larendo_class;
GRANT EXECUTE ON FUNCTION
    larendo.register_user(text, text), larendo.remove_user(text, text), larendo.sign_in(text, text),
    larendo.admin_sign_in(text, text), larendo.sign_out(text), larendo.user_names(), larendo.my_grades(text),
    larendo.course_settings(), larendo.test_list(), larendo.begin_run(text, text),
    larendo.answer(text, text, integer), larendo.finish_run(text, text), larendo.seconds_left(text, text),
    larendo.test_log(text), larendo.answers_log(text), larendo.grade_sheet(text),
    larendo.reset_password(text, text, text), larendo.remove_as_teacher(text, text), larendo.admin_settings(text),
    larendo.set_admin_settings(text, text, text, text), larendo.set_course_settings(text, text, integer),
    larendo.install_test(text, text, jsonb, jsonb), larendo.test_key(text, text), larendo.class_now(text)
TO larendo_class;

INSERT INTO larendo.settings VALUES ('schema', '1');
