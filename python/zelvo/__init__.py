"""Zelvo's feedback-control models and measurements, on the engine of zelvo-cli.

    import zelvo
    m = zelvo.Model("4-1 Digital PI Controller")
    m.constants["KVP"] = 1.2
    r = m.run(0.05)              # r.time, r["vF"], r.to_pandas()
    b = m.bode()                 # b.hz, b.gain_db, b.phase_deg
    s = zelvo.sweep("4-1 Digital PI Controller", vary={"KVP": [0.5, 1]}, until=0.05)

Every number is the one zelvo-cli writes for the same command, bit for bit.
"""

import collections.abc
import concurrent.futures
import numbers
import os
from collections import namedtuple

from . import _zelvo

__all__ = ["titles", "Model", "RunResult", "BodeResult", "SweepResults", "Overflow", "sweep",
           "ConstantInfo"]


def titles():
    """The catalogue's model titles, in catalogue order."""
    return list(_zelvo.titles())


class Overflow(ArithmeticError):
    """A run or measurement met an infinite or NaN value. `partial` holds the rows before it
    (a RunResult), or None for a measurement, which has no result until it completes."""

    def __init__(self, message, partial=None):
        super().__init__(message)
        self.partial = partial


ConstantInfo = namedtuple("ConstantInfo", "units minimum maximum default items")
ConstantInfo.__doc__ = """A constant's units and limits. A list constant has items (its texts)
and a default item, and no minimum or maximum."""


def _text(value):
    # Numbers are typed as the shortest text that reads back as the same double, as the
    # command line writes them; text is typed as it is.
    if isinstance(value, str):
        return value
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        return _zelvo.format_value(float(value))
    raise TypeError(f"a constant takes a number or a text, not {type(value).__name__}")


def _names(vars):
    # Bare variable names, as a list or as --vars takes them ("a,b").
    if isinstance(vars, str):
        return [v for v in vars.split(",") if v]
    return list(vars or [])


def _shown(text):
    try:
        return float(text)
    except ValueError:
        return text


class Constants(collections.abc.MutableMapping):
    """The model's constants by name. Setting one applies the value as typing it into the
    constants grid does; a refused value raises ValueError with the system's message."""

    def __init__(self, bench):
        self._bench = bench

    def __getitem__(self, name):
        return self._bench.constant(name)

    def __setitem__(self, name, value):
        self._bench.set_constant(name, _text(value))

    def __delitem__(self, name):
        raise TypeError("a model's constants cannot be removed")

    def __iter__(self):
        return iter(self._bench.constant_names())

    def __len__(self):
        return len(self._bench.constant_names())

    def __repr__(self):
        return "{" + ", ".join(f"{n!r}: {self[n]!r}" for n in self) + "}"


class RunResult:
    """The rows of a run: `time` and one float64 array per variable, in the units the scope
    shows, by bare name (`r["vF"]` or `r.vF`). `labels` are the CSV header's column names."""

    def __init__(self, time, names, labels, columns, point=None, messages=(), overflow=False):
        self.time = time
        self.names = list(names)
        self.labels = list(labels)
        self.columns = dict(zip(self.names, columns))
        self.point = point
        self.messages = list(messages)
        self.overflow = overflow

    def __getitem__(self, name):
        return self.columns[name]

    def __getattr__(self, name):
        columns = self.__dict__.get("columns")
        if columns is not None and name in columns:
            return columns[name]
        raise AttributeError(name)

    def __len__(self):
        return len(self.time)

    def to_pandas(self):
        """A DataFrame with the columns of zelvo-cli run's CSV."""
        import pandas
        data = {"Time": self.time}
        data.update(zip(self.labels, (self.columns[n] for n in self.names)))
        return pandas.DataFrame(data)

    def __repr__(self):
        return f"<RunResult {len(self)} rows of {', '.join(self.names)}>"


class BodeResult:
    """An analyzer measurement: bins 1 .. N/2 (or a sine sweep's points) as `hz`, `gain_db`
    and `phase_deg`, for an average of several records `coherence` and for a sine sweep
    `distortion` (else None)."""

    def __init__(self, hz, gain_db, phase_deg, point=None, messages=(), overflow=False,
                 coherence=None, distortion=None):
        self.hz = hz
        self.gain_db = gain_db
        self.phase_deg = phase_deg
        self.coherence = coherence
        self.distortion = distortion
        self.point = point
        self.messages = list(messages)
        self.overflow = overflow

    def __len__(self):
        return len(self.hz)

    def to_pandas(self):
        """A DataFrame with the columns of zelvo-cli bode's CSV."""
        import pandas
        columns = {"Hz": self.hz, "Gain dB": self.gain_db, "Phase deg": self.phase_deg}
        if self.coherence is not None:
            columns["Coherence"] = self.coherence
        if self.distortion is not None:
            columns["Distortion"] = self.distortion
        return pandas.DataFrame(columns)

    def margins(self):
        """The curve read as an open loop, as zelvo-cli margins reads it: gain_margin_db at
        phase_crossover_hz and phase_margin_deg at gain_crossover_hz, each None when its
        crossover lies outside the measured band."""
        return Margins(**_zelvo.open_loop_margins(self.hz, self.gain_db, self.phase_deg))

    def closed_loop(self):
        """The curve read as a closed loop, as zelvo-cli margins --closed reads it: the -3 dB
        bandwidth_hz and the peak (peak_db at peak_hz), None where not in range."""
        return ClosedLoop(**_zelvo.closed_loop_figures(self.hz, self.gain_db))

    def __repr__(self):
        return f"<BodeResult {len(self)} bins>"


Margins = namedtuple("Margins", "gain_margin_db phase_crossover_hz phase_margin_deg gain_crossover_hz")
ClosedLoop = namedtuple("ClosedLoop", "bandwidth_hz peak_db peak_hz")


def _result(raw, point=None):
    if raw["kind"] == "run":
        return RunResult(raw["time"], raw["names"], raw["labels"], raw["columns"], point,
                         raw["messages"], raw["overflow"])
    return BodeResult(raw["hz"], raw["gain_db"], raw["phase_deg"], point, raw["messages"],
                      raw["overflow"], raw.get("coherence"), raw.get("distortion"))


def _message(raw):
    return "\n".join(raw["messages"])


def _model_name(model):
    # A title as it is; a path (str or os.PathLike) as the text of its path.
    return model if isinstance(model, str) else os.fspath(model)


class Model:
    """One model on a bench of its own, from its defaults: a catalogue title, or the path of a
    model file (a str or os.PathLike ending in ".zvm"). A model file is read once; a wrong one
    raises ValueError whose text lists every message ("path:line:column: what is wrong").

        m = zelvo.Model("examples/models/9-1-analog-filters.zvm")
    """

    def __init__(self, title):
        self._bench = _zelvo.Bench(_model_name(title))

    @classmethod
    def from_text(cls, text, name="<text>"):
        """The model the text of a model file declares; name stands for the file in the
        messages of the ValueError a wrong text raises."""
        model = cls.__new__(cls)
        model._bench = _zelvo.Bench.from_text(str(text), str(name))
        return model

    @classmethod
    def load(cls, path, model=None):
        """The model a workbench file names, with the file applied as File > Load does. A file
        saved from a model file's model names no catalogue model: give model, a title, a
        ".zvm" path or a Model (built again from its definition, not its state), to load the
        file into; a file for another model raises ValueError."""
        if model is not None and not isinstance(model, Model):
            model = Model(model)
        loaded = cls.__new__(cls)
        loaded._bench = _zelvo.Bench.load(os.fspath(path),
                                          None if model is None else model._bench)
        return loaded

    @property
    def title(self):
        return self._bench.title

    @property
    def source_file(self):
        """The model file the model was read from; None for a catalogue model or a text."""
        return self._bench.source_file or None

    @property
    def time(self):
        """The bench's simulated time, in seconds."""
        return self._bench.time

    @property
    def constants(self):
        return Constants(self._bench)

    def constant_info(self, name):
        return ConstantInfo(**self._bench.constant_info(name))

    @property
    def variables(self):
        """The bare names of the variables a run can record, in order."""
        return self._bench.variable_names()

    def run(self, until, every=None, vars=None):
        """Runs until seconds on from the present time, one row per instant k * every (default:
        the main scope's sample interval) at the first solver step at or after it. vars: bare
        names (a list, or "a,b"); all variables by default. Raises Overflow with the rows before
        an infinite or NaN value."""
        raw = self._bench.run(float(until), None if every is None else float(every),
                              _names(vars))
        result = _result(raw)
        if raw["overflow"]:
            raise Overflow(_message(raw), result)
        return result

    def bode(self, input=None, output=None, order=None, tsample=None, average=None,
             method="noise", from_=None, to=None, points_per_decade=None, amplitude=None,
             cycles=None):
        """Presses the analyzer's Run and runs until the measurement is complete, with the
        model's own analyzer settings and first measurement pair unless told otherwise;
        average=N takes N records in a row and gives their H1 estimate and coherence.
        method="sine" measures with the stepped sine of zelvo-cli bode --sine instead (from_,
        to, points_per_decade, amplitude and cycles as its options), one point per frequency
        with its distortion."""
        if method not in ("noise", "sine"):
            raise ValueError('method is "noise" or "sine"')
        sine = method == "sine"
        if not sine and any(v is not None for v in (from_, to, points_per_decade, amplitude,
                                                    cycles)):
            raise ValueError('from_, to, points_per_decade, amplitude and cycles go with '
                             'method="sine"')

        def number(v, kind):
            return None if v is None else kind(v)

        raw = self._bench.bode(input, output, number(order, int), number(tsample, float),
                               number(average, int), sine, number(from_, float),
                               number(to, float), number(points_per_decade, int),
                               number(amplitude, float), number(cycles, int))
        if raw["overflow"]:
            raise Overflow(_message(raw))
        if raw["failed"]:
            raise RuntimeError(_message(raw))
        return _result(raw)

    def save(self, path):
        """Writes the workbench file; a failed save leaves the file at path as it was."""
        self._bench.save(os.fspath(path))

    def reset(self):
        """Starts the model again at time 0, its constants and instrument settings kept."""
        self._bench.reset()

    def __repr__(self):
        return f"<zelvo.Model {self.title!r} at {self.time!r} s>"


class SweepResults(collections.abc.Sequence):
    """The points of a sweep in grid order, the last varied constant changing fastest; each a
    RunResult or BodeResult whose `point` holds its varied values."""

    def __init__(self, axes, points):
        self.axes = list(axes)
        self._points = list(points)

    def __getitem__(self, index):
        return self._points[index]

    def __len__(self):
        return len(self._points)

    def to_pandas(self):
        """The long table zelvo-cli sweep writes: the varied constants, then each point's rows."""
        import pandas
        frames = []
        for p in self._points:
            frame = p.to_pandas()
            for position, name in enumerate(self.axes):
                frame.insert(position, name, [p.point[name]] * len(frame))
            frames.append(frame)
        return pandas.concat(frames, ignore_index=True)

    def __repr__(self):
        return f"<SweepResults {len(self)} points over {', '.join(self.axes)}>"


def _point(request, index):
    raw = _zelvo.sweep_point(request, index)
    names = [name for name, _ in request["axes"]]
    return _result(raw, dict(zip(names, map(_shown, raw["values"]))))


_RUN_OPTIONS = ("every", "vars")
_BODE_OPTIONS = ("input", "output", "order", "tsample")


def sweep(model, vary, until=None, bode=False, jobs=None, executor=None, load=None,
          constants=None, **options):
    """Runs (until, every, vars) or measures (bode=True; input, output, order, tsample) the model
    once for every combination of the vary values, as zelvo-cli sweep does. model is a catalogue
    title, a model file's path (read once: every point is built from the text it held then) or a
    Model (of from_text too), whose definition each point builds again. vary maps a constant
    to its values: a list of numbers or texts, or one text as --vary takes it ("1,2,3" or
    "FROM:TO:STEP"). Each point starts from the defaults after load (a workbench file) and
    constants (a mapping applied in order). A value a constant refuses raises ValueError before
    anything runs. Points run on `executor` (any concurrent.futures.Executor, a Dask client's
    too), by default on a pool of `jobs` threads (default: one per processor)."""
    allowed = _BODE_OPTIONS if bode else _RUN_OPTIONS
    for key in options:
        if key not in _RUN_OPTIONS + _BODE_OPTIONS:
            raise TypeError(f"sweep() got an unexpected keyword argument {key!r}")
        if key not in allowed:
            raise TypeError(f"{key} is {'not an option of bode' if bode else 'an option of bode'}")
    if bode and until is not None:
        raise TypeError("until is not an option of bode")
    if not bode and until is None:
        raise TypeError("sweep needs until or bode=True")
    if executor is not None and jobs is not None:
        raise TypeError("jobs and executor do not go together")
    if jobs is not None and int(jobs) < 1:
        raise ValueError("jobs must be at least 1")

    # The points get the text of a model file, not its path: they need not read it again.
    if isinstance(model, Model):
        source = model._bench.source()
    else:
        source = _zelvo.model_source(_model_name(model))
    configure = []
    if load is not None:
        configure.append(("--load", os.fspath(load)))
    for name, value in (constants or {}).items():
        configure.append(("--set", f"{name}={_text(value)}"))
    axes = []
    for name, values in vary.items():
        if isinstance(values, str):
            axes.append((name, _zelvo.vary_values(name, values)))
        else:
            axes.append((name, [_text(v) for v in values]))
    every = options.get("every")
    order = options.get("order")
    tsample = options.get("tsample")
    request = {
        "model": tuple(source), "configure": configure, "axes": axes, "bode": bool(bode),
        "until": float(until or 0), "every": None if every is None else _text(every),
        "vars": _names(options.get("vars")), "input": options.get("input"), "output": options.get("output"),
        "order": None if order is None else str(int(order)),
        "tsample": None if tsample is None else _text(tsample),
    }
    _zelvo.check_sweep(request)

    count = 1
    for _, values in axes:
        count *= len(values)
    own = executor is None
    if own:
        executor = concurrent.futures.ThreadPoolExecutor(max_workers=jobs or os.cpu_count())
    try:
        futures = [executor.submit(_point, request, index) for index in range(count)]
        points = [f.result() for f in futures]
    finally:
        if own:
            executor.shutdown(cancel_futures=True)
    return SweepResults([name for name, _ in axes], points)
