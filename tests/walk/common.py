"""What the walks share: the catalogue of the language walked, the first start (terms, vault,
recovery code), screenshots, CHECK / FAULT lines, and reaching a control by Tab alone.
Import after `from walk import *`; call `setup(LANG, OUT)` first."""
import json, os, time
from walk import *

HERE = os.path.dirname(os.path.abspath(__file__))
CAT = {}
OUT = "."
A = None
_shots = 0
faults = []


def setup(lang, out):
    global CAT, OUT
    CAT = json.load(open(os.path.join(HERE, "..", "..", "resources", "i18n", lang + ".json"), encoding="utf-8"))
    OUT = out
    os.makedirs(out, exist_ok=True)


def T(key, **kw):
    """A catalogue text, its emphasis marks removed, as the program shows it."""
    s = CAT[key]
    for k, v in kw.items():
        s = s.replace("{" + k + "}", str(v))
    return s.replace("**", "").replace("*", "")


def snap(what):
    global _shots
    _shots += 1
    path = os.path.join(OUT, f"{_shots:02d}-{what}.png")
    shot(path)
    log("shot", path)
    return path


def check(ok, what):
    print(("CHECK ok   " if ok else "FAULT      ") + what, flush=True)
    if not ok:
        faults.append(what)
    return ok


def desc(acc):
    try:
        return (acc.getRoleName(), acc.name)
    except Exception:
        return None


def states(acc):
    try:
        s = acc.getState()
        return {n for n in ("checked", "focused", "showing", "pressed")
                if s.contains(getattr(pyatspi, "STATE_" + n.upper()))}
    except Exception:
        return set()


def is_checked(acc):
    return "checked" in states(acc) or "pressed" in states(acc)


def focus():
    """The focused object; on the canvas, the focused person inside it (the view itself reports the
    keyboard focus before its children do)."""
    f = focused(A)
    if f is not None and desc(f) and desc(f)[0] == "canvas":
        for c in walk(f):
            if c is not f and "focused" in states(c):
                return c
    return f


def same(x, y):
    try:
        return x.name == y.name and x.getRoleName() == y.getRoleName()
    except Exception:
        return False


def tab_to(target_or_test, limit=80, back=False, quiet=False):
    """Tab (or Shift+Tab) until the focus is on the target (an accessible, or a test on the focused
    object); returns the focused object, or None."""
    test = target_or_test if callable(target_or_test) else (lambda f: same(f, target_or_test))
    for _ in range(limit):
        f = focus()
        if f is not None and test(f):
            return f
        key("shift+Tab" if back else "Tab", pause=0.12)
    f = focus()
    if f is not None and test(f):
        return f
    if not quiet:
        check(False, f"keys: never reached by Tab ({limit} presses); focus on {desc(f) if f else None}")
    return None


def make_vault(a, text, password="correct horse battery 9"):
    """A first start up to the recovery code noted: the terms accepted, a new vault sealed with
    `password`. `text` gives a catalogue key's text (each walk reads its own language's)."""
    click(find(a, role="check box", name=text("cgv.case")))
    click(find(a, name=text("cgv.bouton")))
    pw = []
    while len(pw) < 2:
        pw = find_all(a, role="password text"); time.sleep(0.3)
    for f in pw[:2]:
        click(f); type_keys(password)
    click(find(a, name=text("coffre.portail.bouton")))
    find(a, contains=text("code.aria", code="").strip(), timeout=30)
    click(find(a, name=text("code.note"), timeout=10))


def first_start():
    """Terms, a new vault, the recovery code noted: the home screen with its welcome guide."""
    global A
    A = app()
    make_vault(A, T)
    time.sleep(1)
    return A


def window_box():
    return extents(find(A, role="frame", name="Duradozedi", timeout=5))


def inside_window(acc):
    wx, wy, ww, wh = window_box()
    x, y, w, h = extents(acc)
    return w > 0 and h > 0 and x >= wx and y >= wy and x + w <= wx + ww and y + h <= wy + wh


def summary():
    print(f"SUMMARY {len(faults)} fault(s)", flush=True)
    for f in faults:
        print("  FAULT", f, flush=True)
