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
import sys
import threading
import warnings
from collections import namedtuple

from . import _zelvo

__version__ = _zelvo.__version__

__all__ = ["titles", "Model", "RunResult", "BodeResult", "SweepResults", "Overflow", "sweep",
           "ConstantInfo", "ClampWarning", "LoadWarning", "Measurement", "Margins",
           "ClosedLoop"]


def titles():
    """The catalogue's model titles, in catalogue order."""
    return list(_zelvo.titles())


class _KeyError(KeyError):
    # A KeyError shows its text as it is, not as the repr of a string.
    def __str__(self):
        return str(self.args[0]) if self.args else ""


class ClampWarning(UserWarning):
    """A number outside a constant's limits was held at the nearer limit, as the constants grid
    holds it. The text names the constant, the number given and the number used."""


class Overflow(ArithmeticError):
    """A run or measurement met an infinite or NaN value. `partial` holds the rows before it
    (a RunResult), or None for a measurement, which has no result until it completes."""

    def __init__(self, message, partial=None):
        super().__init__(message)
        self.partial = partial


class LoadWarning(UserWarning):
    """A load that an empty line in the file stopped before the records after it."""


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
    constants grid does; a refused value raises ValueError with the system's message, and a
    number outside the limits is held at the nearer one with a ClampWarning."""

    def __init__(self, bench):
        self._bench = bench

    def _known(self, name):
        names = self._bench.constant_names()
        if name not in names:
            raise _KeyError(_unknown("Constant", name, names))

    def __getitem__(self, name):
        self._known(name)
        return self._bench.constant(name)

    def __setitem__(self, name, value):
        self._known(name)
        held = self._bench.set_constant(name, _text(value))
        if held:
            warnings.warn(held, ClampWarning, stacklevel=2)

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
        if name not in self.columns:
            raise _KeyError(_unknown("Variable", name, self.names))
        return self.columns[name]

    def __getattr__(self, name):
        columns = self.__dict__.get("columns")
        if columns is not None and name in columns:
            return columns[name]
        raise AttributeError(name)

    def __len__(self):
        return len(self.time)

    def __iter__(self):
        # As a mapping: list(r) and dict(r.items()) give the variables, as a DataFrame does.
        return iter(self.names)

    def __contains__(self, name):
        return name in self.columns

    def keys(self):
        """The variables' bare names, in order."""
        return list(self.names)

    def items(self):
        """(name, array) for each variable, in order."""
        return [(n, self.columns[n]) for n in self.names]

    def to_pandas(self, units=True):
        """A DataFrame with the columns of zelvo-cli run's CSV ("vF (RPM)"); units=False
        names the columns by the variables' bare names ("vF")."""
        import pandas
        data = {"Time": self.time}
        data.update(zip(self.labels if units else self.names,
                        (self.columns[n] for n in self.names)))
        return pandas.DataFrame(data)

    def plot(self, vars=None, ax=None):
        """Draws the variables (bare names, a list or "a,b"; all by default) against time with
        matplotlib, on ax or new axes, and returns the axes."""
        if ax is None:
            import matplotlib.pyplot as plt
            _, ax = plt.subplots()
        labels = dict(zip(self.names, self.labels))
        for name in _names(vars) or self.names:
            ax.plot(self.time, self[name], label=labels[name])
        ax.set_xlabel("Time (s)")
        ax.legend()
        ax.grid(True)
        return ax

    def _repr_html_(self):
        if len(self) == 0:
            return f"<p>A run of {len(self.names)} variables without rows.</p>"
        rows = "".join(
            f"<tr><td>{_html(label)}</td><td>{self[n].min():.6g}</td><td>{self[n].max():.6g}</td>"
            f"<td>{self[n][-1]:.6g}</td></tr>" for n, label in zip(self.names, self.labels))
        return (f"<p>A run of {len(self)} rows from {self.time[0]:.6g} s to {self.time[-1]:.6g} s"
                f"{' (stopped by an overflow)' if self.overflow else ''}"
                f"{_html_point(self.point)}</p><table><tr><th>Variable</th><th>Minimum</th>"
                f"<th>Maximum</th><th>Last</th></tr>{rows}</table>")

    def __repr__(self):
        return f"<RunResult {len(self)} rows of {', '.join(self.names)}>"


class BodeResult:
    """An analyzer measurement: bins 1 .. N/2 (or a sine sweep's points) as `hz`, `gain_db`
    and `phase_deg`, for an average of several records `coherence` and for a sine sweep
    `distortion` (else None). `measurement` is the caption of the measurement button whose
    pair was measured (None for another pair), `input` and `output` the pair's variables, and
    `loop` "open", "closed" or None when the pair measures neither."""

    def __init__(self, hz, gain_db, phase_deg, point=None, messages=(), overflow=False,
                 coherence=None, measurement=None, loop=None, input=None, output=None,
                 open_measurement=None, distortion=None):
        self.hz = hz
        self.gain_db = gain_db
        self.phase_deg = phase_deg
        self.coherence = coherence
        self.distortion = distortion
        self.point = point
        self.messages = list(messages)
        self.overflow = overflow
        self.measurement = measurement
        self.loop = loop
        self.input = input
        self.output = output
        self._open_measurement = open_measurement

    def __len__(self):
        return len(self.hz)

    @property
    def response(self):
        """The frequency response as complex numbers: gain and phase of each bin."""
        import numpy
        return 10 ** (self.gain_db / 20) * numpy.exp(1j * numpy.deg2rad(self.phase_deg))

    @property
    def phase_unwrapped_deg(self):
        """The phase in degrees without the jumps of 360 the analyzer's wrapped phase has."""
        import numpy
        return numpy.unwrap(self.phase_deg, period=360)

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
        crossover lies outside the measured band. A curve of a closed-loop pair has no margins:
        it raises ValueError saying how to measure the open loop."""
        if self.loop == "closed":
            pair = f"{self.input} to {self.output}"
            if self.measurement is not None:
                pair = f'"{self.measurement}", {pair}'
            if self._open_measurement is not None:
                how = f'bode("{self._open_measurement}")'
            else:
                how = "bode(input=..., output=...) from the loop's error to its feedback"
            raise ValueError(f"The curve is of the closed loop ({pair}), which has no gain or "
                             f"phase margins. Measure the open loop with {how} and read its "
                             f"margins(), or read this curve with closed_loop().")
        return Margins(**_zelvo.open_loop_margins(self.hz, self.gain_db, self.phase_deg))

    def closed_loop(self):
        """The curve read as a closed loop, as zelvo-cli margins --closed reads it: the -3 dB
        bandwidth_hz and the peak (peak_db at peak_hz), None where not in range."""
        return ClosedLoop(**_zelvo.closed_loop_figures(self.hz, self.gain_db))

    def plot(self, axes=None):
        """Draws gain and phase against frequency with matplotlib, on axes (two of them) or a
        new figure; an open loop's margins are marked at their crossovers. Returns the gain and
        the phase axes."""
        import numpy
        if axes is None:
            import matplotlib.pyplot as plt
            _, axes = plt.subplots(2, 1, sharex=True)
        gain, phase = axes
        gain.semilogx(self.hz, self.gain_db)
        phase.semilogx(self.hz, self.phase_deg)
        gain.set_ylabel("Gain (dB)")
        phase.set_ylabel("Phase (deg)")
        phase.set_xlabel("Frequency (Hz)")
        for ax in (gain, phase):
            ax.grid(True, which="both")
        if self.loop == "open" and len(self) > 0:
            m = self.margins()
            if m.phase_margin_deg is not None:
                gain.axvline(m.gain_crossover_hz, color="tab:green", linestyle="--")
                phase.axvline(m.gain_crossover_hz, color="tab:green", linestyle="--",
                              label=f"phase margin {m.phase_margin_deg:.3g} deg at "
                                    f"{m.gain_crossover_hz:.3g} Hz")
            if m.gain_margin_db is not None:
                gain.axvline(m.phase_crossover_hz, color="tab:red", linestyle=":",
                             label=f"gain margin {m.gain_margin_db:.3g} dB at "
                                   f"{m.phase_crossover_hz:.3g} Hz")
                phase.axvline(m.phase_crossover_hz, color="tab:red", linestyle=":")
            for ax in (gain, phase):
                if ax.get_legend_handles_labels()[0]:
                    ax.legend()
        title = self.measurement or (f"{self.input} to {self.output}" if self.input else None)
        if title:
            gain.set_title(title)
        return numpy.array([gain, phase])

    def _repr_html_(self):
        what = self.measurement and f"&quot;{_html(self.measurement)}&quot; "
        pair = f"{_html(self.input)} to {_html(self.output)}" if self.input else "the selection"
        loop = {"open": ", the open loop", "closed": ", the closed loop"}.get(self.loop, "")
        text = (f"<p>A measurement of {what or ''}({pair}{loop}): {len(self)} bins"
                + (f" from {self.hz[0]:.6g} Hz to {self.hz[-1]:.6g} Hz" if len(self) else "")
                + f"{_html_point(self.point)}.</p>")
        if self.loop == "open" and len(self) > 0:
            m = self.margins()
            def figure(value, unit, hz):
                return "none in range" if value is None else f"{value:.4g} {unit} at {hz:.4g} Hz"
            text += (f"<table><tr><td>Gain margin</td><td>"
                     f"{figure(m.gain_margin_db, 'dB', m.phase_crossover_hz)}</td></tr>"
                     f"<tr><td>Phase margin</td><td>"
                     f"{figure(m.phase_margin_deg, 'deg', m.gain_crossover_hz)}</td></tr></table>")
        return text

    def __repr__(self):
        return f"<BodeResult {len(self)} bins>"


Margins = namedtuple("Margins", "gain_margin_db phase_crossover_hz phase_margin_deg gain_crossover_hz")
Margins.__doc__ = """An open loop's margins: the gain margin in dB at the phase crossover and the
phase margin in degrees at the gain crossover (frequencies in Hz), None outside the band."""
ClosedLoop = namedtuple("ClosedLoop", "bandwidth_hz peak_db peak_hz")
ClosedLoop.__doc__ = """A closed loop's -3 dB bandwidth in Hz and its peak (dB at Hz), None where
not in the measured band."""
Measurement = namedtuple("Measurement", "caption input output loop")
Measurement.__doc__ = """A measurement button of the model's analyzer: its caption, the bare
names of the pair's input and output variables, and the loop it measures ("open", "closed",
or None for neither)."""


def _html(text):
    import html
    return html.escape(str(text))


def _html_point(point):
    if not point:
        return ""
    return " at " + ", ".join(f"{_html(k)} = {_html(v)}" for k, v in point.items())


class _titles_known:
    # An unknown title's KeyError as text, with the titles that come close first.
    def __init__(self, name):
        self.name = name

    def __enter__(self):
        return self

    def __exit__(self, kind, error, trace):
        if kind is None or not issubclass(kind, KeyError) or isinstance(error, _KeyError):
            return False
        text = str(error.args[0])
        close = _close(self.name, titles())
        first = f"Could not find model {self.name}."
        if close and text.startswith(first):
            text = f"{first} Did you mean {close}?{text[len(first):]}"
        raise _KeyError(text) from None


def _close(name, known):
    import difflib
    close = difflib.get_close_matches(name, known, n=3, cutoff=0.6)
    if not close:
        close = [k for k in known if k.lower() == name.lower()]
    return " or ".join(repr(c) for c in close)


def _unknown(kind, name, known):
    # The names a mistyped one was probably meant to be, then every name there is.
    close = _close(name, known)
    text = f"{kind} {name} not found."
    if close:
        text += f" Did you mean {close}?"
    return text + " The " + kind.lower() + "s are: " + ", ".join(map(repr, known)) + "."


def _result(raw, point=None):
    if raw["kind"] == "run":
        return RunResult(raw["time"], raw["names"], raw["labels"], raw["columns"], point,
                         raw["messages"], raw["overflow"])
    return BodeResult(raw["hz"], raw["gain_db"], raw["phase_deg"], point, raw["messages"],
                      raw["overflow"], raw["coherence"], raw["measurement"], raw["loop"],
                      raw["input"], raw["output"], raw["open_measurement"],
                      raw.get("distortion"))


def _interruptible(call, *args):
    # Ctrl+C reaches only the main thread, and only while it runs Python: the work runs on a
    # thread of its own while the main thread waits for it, and a Ctrl+C sets its stop flag,
    # which the work reads between two solver events.
    stop = _zelvo.Stop()
    if threading.current_thread() is not threading.main_thread():
        return call(*args, stop)
    outcome = {}
    # An Event rather than join(): a join that a Ctrl+C interrupts takes the thread for ended.
    finished = threading.Event()

    def work():
        try:
            outcome["value"] = call(*args, stop)
        except BaseException as error:  # handed to the waiting thread as it is
            outcome["error"] = error
        finally:
            finished.set()

    worker = threading.Thread(target=work, name="zelvo run", daemon=True)
    try:
        # The Ctrl+C may come while the thread starts, as well as while it works.
        worker.start()
        finished.wait()
    except KeyboardInterrupt:
        stop.set()
        if worker.ident is not None:
            finished.wait()
        raise
    if "error" in outcome:
        raise outcome.pop("error")
    return outcome["value"]


def _in_notebook():
    shell = sys.modules.get("IPython")
    shell = shell.get_ipython() if shell is not None and hasattr(shell, "get_ipython") else None
    return type(shell).__name__ == "ZMQInteractiveShell"


def _progress_bar(progress, total):
    # None: a bar in a notebook, once a sweep has taken a second; True: a bar at once.
    if progress is False or (progress is None and not _in_notebook()):
        return None
    try:
        import tqdm
    except ImportError:
        if progress:
            raise ImportError("progress=True needs tqdm (Debian's python3-tqdm)") from None
        return None
    bar = tqdm.tqdm
    if _in_notebook():
        # A widget where the notebook can show one, else the text bar, which it shows too.
        import importlib.util
        if importlib.util.find_spec("ipywidgets") is not None:
            import tqdm.notebook
            bar = tqdm.notebook.tqdm
    return bar(total=total, unit="point", desc="sweep", delay=0 if progress else 1)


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
        name = _model_name(title)
        with _titles_known(name):
            self._bench = _zelvo.Bench(name)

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
        file into; a file for another model raises ValueError. An empty line ends the load, as
        in zelvo-cli; when records follow it, LoadWarning says how many were not applied."""
        if model is not None and not isinstance(model, Model):
            model = Model(model)
        loaded = cls.__new__(cls)
        loaded._bench = _zelvo.Bench.load(os.fspath(path),
                                          None if model is None else model._bench)
        return loaded

    @property
    def title(self):
        """The model's title: the catalogue's, or the one its model file gives."""
        return self._bench.title

    @property
    def description(self):
        """The model in its own words: its model file's description, or the catalogue's text
        about it; None when neither is found."""
        text = self._bench.description
        if text:
            return text
        name = self._bench.text_file
        if not name:
            return None
        here = os.path.dirname(os.path.abspath(__file__))
        # Beside zelvo-cli in the build tree; under the prefix the package was installed to
        # (PREFIX/lib/pythonX/dist-packages/zelvo), in its share/zelvo.
        for folder in (os.path.join(here, "..", "..", "bin"),
                       os.path.join(here, "..", "..", "..", "..", "share", "zelvo")):
            path = os.path.join(folder, name)
            if os.path.isfile(path):
                with open(path, encoding="utf-8", errors="replace", newline=None) as f:
                    return f.read().strip()
        return None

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
        """The constants by name, a mutable mapping: m.constants["KVP"] = 1.2 types the value
        into the constants grid; a number outside the limits is held at the nearer one with a
        ClampWarning."""
        return Constants(self._bench)

    def constant_info(self, name):
        """The constant's units, limits, default and (for a list constant) items."""
        Constants(self._bench)._known(name)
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
        known = self.variables
        for name in _names(vars):
            if name not in known:
                raise _KeyError(_unknown("Variable", name, known))
        raw = _interruptible(self._bench.run, float(until),
                             None if every is None else float(every), _names(vars))
        result = _result(raw)
        if raw["overflow"]:
            raise Overflow(_message(raw), result)
        return result

    @property
    def measurements(self):
        """The analyzer's measurement buttons, each a Measurement (caption, input, output,
        loop); bode(caption) measures one."""
        return [Measurement(*p) for p in self._bench.measurements()]

    def bode(self, measurement=None, output=None, *, input=None, order=None, tsample=None,
             average=None, method="noise", from_=None, to=None, points_per_decade=None,
             amplitude=None, cycles=None):
        """Presses the analyzer's Run and runs until the measurement is complete, with the
        model's own analyzer settings and first measurement pair unless told otherwise:
        bode("Open") measures the pair of that measurement button, bode("vE", "vF") or
        bode(input="vE", output="vF") the pair of those variables. average=N takes N records
        in a row and gives their H1 estimate and coherence. method="sine" measures with the
        stepped sine of zelvo-cli bode --sine instead (from_, to, points_per_decade, amplitude
        and cycles as its options), one point per frequency with its distortion."""
        if method not in ("noise", "sine"):
            raise ValueError('method is "noise" or "sine"')
        sine = method == "sine"
        if not sine and any(v is not None for v in (from_, to, points_per_decade, amplitude,
                                                    cycles)):
            raise ValueError('from_, to, points_per_decade, amplitude and cycles go with '
                             'method="sine"')
        if output is not None and input is None:
            input, measurement = measurement, None
        if measurement is not None:
            if input is not None:
                raise TypeError("a measurement and input/output do not go together")
            captions = [p.caption for p in self.measurements]
            if measurement not in captions:
                raise _KeyError(_unknown("Measurement", measurement, captions))

        def number(v, kind):
            return None if v is None else kind(v)

        raw = _interruptible(self._bench.bode, measurement, input, output,
                             number(order, int), number(tsample, float), number(average, int),
                             sine, number(from_, float), number(to, float),
                             number(points_per_decade, int), number(amplitude, float),
                             number(cycles, int))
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

    def _repr_html_(self):
        rows = []
        for name in self._bench.constant_names():
            info = self.constant_info(name)
            limits = (", ".join(map(_html, info.items)) if info.items is not None
                      else f"{info.minimum:.6g} to {info.maximum:.6g}")
            value = self._bench.constant(name)
            rows.append(f"<tr><td>{_html(name)}</td><td>{_html(_text(value))}</td>"
                        f"<td>{_html(info.units)}</td><td>{limits}</td></tr>")
        description = self.description
        about = ""
        if description:
            about = "<p>" + _html(description.split("\n\n")[0]).replace("\n", " ") + "</p>"
        return (f"<h4>{_html(self.title)}</h4>{about}<p>At {self.time:.6g} s.</p>"
                f"<table><tr><th>Constant</th><th>Value</th><th>Units</th><th>Limits</th></tr>"
                f"{''.join(rows)}</table>")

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

    def margins(self):
        """The open-loop margins of every point of a bode sweep as a DataFrame: the varied
        constants, then the Margins fields (NaN where a crossover is outside the band)."""
        import pandas
        rows = []
        for p in self._points:
            if not isinstance(p, BodeResult):
                raise TypeError("margins are read from the points of a bode sweep (bode=True)")
            figures = {k: float("nan") if v is None else v for k, v in p.margins()._asdict().items()}
            rows.append({**p.point, **figures})
        return pandas.DataFrame(rows, columns=self.axes + list(Margins._fields))

    def _repr_html_(self):
        kinds = {type(p).__name__ for p in self._points}
        what = "measurements" if kinds == {"BodeResult"} else "runs"
        head = "".join(f"<th>{_html(a)}</th>" for a in self.axes)
        rows = "".join("<tr>" + "".join(f"<td>{_html(p.point[a])}</td>" for a in self.axes)
                       + f"<td>{len(p)}</td><td>{'overflow' if p.overflow else ''}</td></tr>"
                       for p in self._points[:20])
        more = f"<p>... and {len(self) - 20} points more.</p>" if len(self) > 20 else ""
        return (f"<p>A sweep of {len(self)} {what} over {_html(', '.join(self.axes))}.</p>"
                f"<table><tr>{head}<th>{'Bins' if what == 'measurements' else 'Rows'}</th>"
                f"<th></th></tr>{rows}</table>{more}")

    def __repr__(self):
        return f"<SweepResults {len(self)} points over {', '.join(self.axes)}>"


def _point(request, index, stop=None):
    raw = _zelvo.sweep_point(request, index, stop)
    names = [name for name, _ in request["axes"]]
    return _result(raw, dict(zip(names, map(_shown, raw["values"]))))


_RUN_OPTIONS = ("every", "vars")
_BODE_OPTIONS = ("input", "output", "order", "tsample", "average")


def sweep(model, vary, until=None, bode=False, jobs=None, executor=None, load=None,
          constants=None, progress=None, **options):
    """Runs (until, every, vars) or measures (bode=True; input, output, order, tsample, average)
    the model once for every combination of the vary values, as zelvo-cli sweep does. model is a catalogue
    title, a model file's path (read once: every point is built from the text it held then) or a
    Model (of from_text too), whose definition each point builds again. vary maps a constant
    to its values: a list of numbers or texts, or one text as --vary takes it ("1,2,3" or
    "FROM:TO:STEP"). Each point starts from the defaults after load (a workbench file) and
    constants (a mapping applied in order). A value a constant refuses, or a number outside its
    limits, raises ValueError before anything runs. Points run on `executor` (any concurrent.futures.Executor, a Dask client's
    too), by default on a pool of `jobs` threads (default: one per processor). progress=True
    shows a bar of the points done (tqdm), progress=False none; by default a notebook shows one
    once a sweep has taken a second. Ctrl+C cancels the points not yet started and, on the
    default pool, stops the running ones at once."""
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
        with _titles_known(_model_name(model)):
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
        "average": None if options.get("average") is None else str(int(options["average"])),
    }
    _zelvo.check_sweep(request)

    count = 1
    for _, values in axes:
        count *= len(values)
    own = executor is None
    # Only the points of this process's threads can read a stop flag.
    stop = _zelvo.Stop() if own else None
    if own:
        executor = concurrent.futures.ThreadPoolExecutor(max_workers=jobs or os.cpu_count())
    bar = _progress_bar(progress, count)
    futures = []
    try:
        futures = [executor.submit(_point, request, index, stop) for index in range(count)]
        if bar is not None:
            for done in concurrent.futures.as_completed(futures):
                bar.update(1)
                if done.exception() is not None:
                    break
        points = [f.result() for f in futures]
    except BaseException:
        # A Ctrl+C or a failed point: points not started never start, and those running end
        # at their next solver event.
        if stop is not None:
            stop.set()
        for f in futures:
            f.cancel()
        raise
    finally:
        if bar is not None:
            bar.close()
        if own:
            executor.shutdown(cancel_futures=True)
    return SweepResults([name for name, _ in axes], points)
