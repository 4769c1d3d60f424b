# Sweeps: the grid and the long table of zelvo-cli sweep, on threads, processes or Dask.
import concurrent.futures
import io

import pytest

from conftest import cli, same_bits

TITLE = "4-1 Digital PI Controller"
VARY = {"KVP": [0.5, "1.2"], "KVI": "50:150:50"}


def cli_table(*args):
    import pandas
    return pandas.read_csv(io.StringIO(cli("sweep", *args).stdout), float_precision="round_trip")


def same_tables(a, b):
    assert list(a.columns) == list(b.columns)
    for name in a.columns:
        assert same_bits(a[name].to_numpy(dtype=float), b[name].to_numpy(dtype=float)), name
    return True


def test_a_run_sweep_is_the_command_lines_long_table_in_grid_order(zelvo):
    s = zelvo.sweep(TITLE, vary=VARY, until=0.02, vars=["vC", "vF"])
    assert [p.point for p in s] == [{"KVP": p, "KVI": i} for p in (0.5, 1.2)
                                    for i in (50.0, 100.0, 150.0)]
    expected = cli_table(TITLE, "--vary", "KVP=0.5,1.2", "--vary", "KVI=50:150:50",
                         "--until", "0.02", "--vars", "vC,vF")
    assert same_tables(s.to_pandas(), expected)
    # Each point is the run of its constants.
    m = zelvo.Model(TITLE)
    m.constants["KVP"], m.constants["KVI"] = 1.2, 100
    assert same_bits(s[4].vF, m.run(0.02, vars=["vF"]).vF)


def test_a_bode_sweep_with_its_options_equals_the_command_line(zelvo):
    s = zelvo.sweep(TITLE, vary={"KVP": [0.5, 2]}, bode=True, order=9, tsample=0.0005)
    expected = cli_table(TITLE, "--vary", "KVP=0.5,2", "--bode", "--order", "9",
                         "--tsample", "0.0005")
    assert same_tables(s.to_pandas(), expected)
    assert len(s[0].hz) == 256


def test_load_and_constants_apply_before_each_points_values(zelvo, tmp_path):
    path = tmp_path / "w.zvf"
    cli("save", TITLE, str(path), "--set", "KVI=120")
    s = zelvo.sweep(TITLE, vary={"KVP": [1]}, until=0.01, load=path,
                    constants={"Feedback": "Tach"}, every=0.001)
    expected = cli_table(TITLE, "--vary", "KVP=1", "--until", "0.01", "--load", str(path),
                         "--set", "Feedback=Tach", "--every", "0.001")
    assert same_tables(s.to_pandas(), expected)


def test_the_arrays_do_not_depend_on_the_executor(zelvo):
    one = zelvo.sweep(TITLE, vary=VARY, until=0.03, jobs=1)
    many = zelvo.sweep(TITLE, vary=VARY, until=0.03, jobs=6)
    with concurrent.futures.ProcessPoolExecutor(2) as pool:
        processes = zelvo.sweep(TITLE, vary=VARY, until=0.03, executor=pool)
    for other in (many, processes):
        assert [p.point for p in other] == [p.point for p in one]
        for a, b in zip(one, other):
            assert same_bits(a.time, b.time)
            for name in a.names:
                assert same_bits(a[name], b[name]), (a.point, name)


def test_an_overflow_ends_only_its_point(zelvo):
    s = zelvo.sweep("16-1 Cascade Position Loop", vary={"KVP": [0, 1]}, until=0.01)
    assert s[0].overflow and not s[1].overflow
    assert s[0].messages and s[0].messages[0].startswith("An overflow occurred")
    expected = cli("sweep", "16-1 Cascade Position Loop", "--vary", "KVP=0,1", "--until", "0.01",
                   check=False)
    assert expected.returncode == 3
    assert len(s.to_pandas()) == len(expected.stdout.splitlines()) - 1


@pytest.mark.parametrize("kwargs, error, message", [
    ({"vary": {"KVP": [1, "x"]}, "until": 1}, ValueError, 'Cannot convert "x" to a Number'),
    ({"vary": {"Nope": [1]}, "until": 1}, ValueError, "Constant Nope not found."),
    ({"vary": {"KVP": "1:0:1"}, "until": 1}, ValueError, "--vary KVP: the step 1 does not lead"),
    ({"vary": {}, "until": 1}, ValueError, "a sweep needs at least one constant to vary"),
    ({"vary": {"KVP": [1]}}, TypeError, "sweep needs until or bode=True"),
    ({"vary": {"KVP": [1]}, "bode": True, "every": 1}, TypeError, "every is not an option of bode"),
    ({"vary": {"KVP": [1]}, "until": 1, "order": 9}, TypeError, "order is an option of bode"),
    ({"vary": {"KVP": [1]}, "bode": True, "order": 4}, ValueError, "Active Sample Time < 0%."),
    ({"vary": {"KVP": [1]}, "until": 1, "vars": ["vZ"]}, ValueError, "Variable vZ not found."),
])
def test_a_refused_sweep_raises_before_anything_runs(zelvo, kwargs, error, message):
    class Refusing(concurrent.futures.Executor):
        def submit(self, *args, **kwargs):
            raise AssertionError("nothing should run")

    with pytest.raises(error) as raised:
        zelvo.sweep(TITLE, executor=Refusing(), **kwargs)
    assert str(raised.value.args[0]).startswith(message)


def test_an_unknown_title_is_a_key_error(zelvo):
    with pytest.raises(KeyError):
        zelvo.sweep("No such model", vary={"KVP": [1]}, until=1)


FIRST_THINGS = {
    "threaded sweep": ("s = zelvo.sweep('4-1 Digital PI Controller', vary={'KVP': [0.5, 1, 2, 3]},"
                       " until=0.01, vars='vF', jobs=4)\n"
                       "print(len(s))\n", "4\n"),
    "64 threads building models": (
        "import threading\n"
        "models = []\n"
        "def build():\n"
        "    models.append(zelvo.Model('4-1 Digital PI Controller').run(0.001, vars='vF'))\n"
        "threads = [threading.Thread(target=build) for _ in range(64)]\n"
        "for t in threads: t.start()\n"
        "for t in threads: t.join()\n"
        "print(len(models))\n", "64\n"),
}


@pytest.mark.parametrize("code, output", FIRST_THINGS.values(), ids=FIRST_THINGS.keys())
def test_threads_as_the_first_thing_an_interpreter_does_finish(code, output):
    # The first arrays are made on several threads at once; nothing imported numpy before.
    import os
    import subprocess
    import sys
    code = "import sys\nimport zelvo\nassert 'pandas' not in sys.modules\n" + code
    for _ in range(3):
        done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                              timeout=60, env=os.environ)
        assert done.returncode == 0, done.stderr
        assert done.stdout == output


@pytest.mark.parametrize("vary, constants, sentence", [
    ({"KVP": [1000, 1500, 99999]}, None,
     "Constant KVP: 1500 is outside its limits 0 to 1000, which hold it at 1000."),
    ({"KVP": "0:2000:500"}, None,
     "Constant KVP: 1500 is outside its limits 0 to 1000, which hold it at 1000."),
    ({"KVP": [1]}, {"KVI": -1},
     "Constant KVI: -1 is outside its limits 0 to 10000, which hold it at 0."),
])
def test_a_sweep_refuses_a_number_outside_the_limits_as_the_command_line(zelvo, vary, constants,
                                                                           sentence):
    class Refusing(concurrent.futures.Executor):
        def submit(self, *args, **kwargs):
            raise AssertionError("nothing should run")

    with pytest.raises(ValueError) as raised:
        zelvo.sweep(TITLE, vary=vary, constants=constants, until=0.01, executor=Refusing())
    assert str(raised.value).startswith(sentence + " A sweep takes only values within the limits")
    args = []
    for name, values in vary.items():
        args += ["--vary", f"{name}={values if isinstance(values, str) else ','.join(map(str, values))}"]
    for name, value in (constants or {}).items():
        args += ["--set", f"{name}={value}"]
    done = cli("sweep", TITLE, *args, "--until", "0.01", check=False)
    assert done.returncode == 1 and done.stdout == ""
    assert done.stderr == f"Error: {raised.value}\n"


def test_a_range_steps_in_decimal_so_its_values_compare_equal_to_their_decimals(zelvo):
    s = zelvo.sweep(TITLE, vary={"KVI": "0:0.3:0.1"}, until=0.001, vars="vF")
    assert [p.point["KVI"] for p in s] == [0, 0.1, 0.2, 0.3]
    table = s.to_pandas()
    assert len(table[table.KVI == 0.3]) == len(s[3])
    done = cli("sweep", TITLE, "--vary", "KVI=0:0.3:0.1", "--until", "0.001", "--vars", "vF")
    assert sorted({line.split(",")[0] for line in done.stdout.splitlines()[1:]}) == \
        ["0", "0.1", "0.2", "0.3"]
