"""The twelve guided tours as a new user follows them, in the real program: first start, then for each
guide section, the guide opened as a user opens it (F1 or "Découvrir" on the home screen, "?" then
"Guide d’utilisation" in a record), the section chosen in the contents, "Un exemple, pas à pas", and
every step done as the bubble asks — the ringed control pressed, "Suivant" / "Commencer" on a landmark.
MODE `mouse`: the real mouse on each control where it is drawn. MODE `keys`: real keys only (Tab to the
control, Space or Enter; F6 into the bubble). MODE `tree`: the accessibility interface's press. One tour is also stopped half-way by Escape, and the
record and the screen are compared with what they were. Screenshots into OUT, one per step.
  LANGUAGE=fr LANG=fr_FR.UTF-8 bash /work/shared/walk/run.sh build/app/duradozedi "$(mktemp -d)" \
      tests/walk/tour_walk.py fr mouse OUT [SECTION…]
Lines "CHECK ok" say what was seen; "FAULT" lines what was wrong."""
import re, subprocess, sys, time
from walk import *
import common
from common import T, snap, check, desc, tab_to, same, is_checked, summary, inside_window

LANG, MODE, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
ONLY = sys.argv[4:]
common.setup(LANG, OUT)
a = common.first_start()

SECTIONS = [("base", "dossier", "accueil"), ("base", "proches", "dossier"), ("base", "fiche", "dossier"),
            ("base", "liens", "dossier"), ("base", "rendre", "dossier"), ("base", "restaurer", "accueil"),
            ("avance", "anonymiser", "dossier"), ("avance", "evenements", "dossier"),
            ("avance", "calques", "dossier"), ("avance", "analyse", "dossier"), ("avance", "clavier", "dossier"),
            ("avance", "proteger", "accueil")]
STEPS = {
    "base.dossier": [("ouvrir", "accueil-nouveau-dossier", "A"), ("remplir", "accueil-formulaire", "R")],
    "base.proches": [("choisir", "canevas-patient", "A"), ("conjoint", "halo-conjoint", "A"), ("nommer", "saisie-prenom", "R")],
    "base.fiche": [("choisir", "canevas-patient", "A"), ("ouvrir", "halo-fiche", "A"), ("lire", "fiche-membre", "R")],
    "base.liens": [("choisir", "canevas-patient", "A"), ("ouvrir", "halo-lien", "A"), ("qualite", "menu-lien", "R")],
    "base.rendre": [("menu", "menu-actions", "A"), ("imprimer", "menu-imprimer", "A"), ("feuille", "apercu-impression", "R")],
    "base.restaurer": [("bouton", "accueil-restaurer", "R")],
    "avance.anonymiser": [("menu", "menu-actions", "A"), ("initiales", "menu-anonymat-initiales", "A"), ("regarder", "canevas", "R")],
    "avance.evenements": [("choisir", "canevas-patient", "A"), ("fiche", "halo-fiche", "A"), ("chronologie", "fiche-chronologie", "R")],
    "avance.calques": [("ouvrir", "bouton-calques", "A"), ("replier", "volet-calques", "R")],
    "avance.analyse": [("ouvrir", "bouton-analyse", "A"), ("compter", "volet-analyse", "R")],
    "avance.clavier": [("choisir", "canevas-patient", "A"), ("toucher", "canevas", "R")],
    "avance.proteger": [("reglages", "accueil-reglages", "A"), ("verrouiller", "reglages-verrouillage", "R")],
}


def bubble(timeout=10):
    """The tour's bubble: the panel named as the guide that holds "Quitter la visite"."""
    end = time.time() + timeout
    while time.time() < end:
        for p in find_all(a, name=T("guide.titre")):
            if p.getRoleName() != "push button" and find_all(p, name=T("visite.quitter")):
                return p
        time.sleep(0.3)
    return None


def bubble_text(b):
    try:
        return b.description or ""
    except Exception:
        return ""


def in_record():
    return bool(find_all(a, name=T("app.aide"), role="push button"))


def patient():
    for p in find_all(a, role="push button"):
        n = p.name or ""
        if n.startswith("Camille") and "Exemple" in n:
            return p
    return None


def target_of(marker):
    """The control a person would act on for that marker."""
    if marker == "canevas-patient":
        return patient()
    names = {
        "accueil-nouveau-dossier": (T("accueil.nouveauDossier"), "push button"),
        "accueil-reglages": (T("accueil.reglages"), None),
        "halo-conjoint": (T("lien.type.conjoint"), "push button"),
        "halo-fiche": (T("halo.fiche"), "push button"),
        "halo-lien": (T("halo.lien"), "push button"),
        "menu-actions": (T("actions.plus"), "push button"),
        "menu-imprimer": (T("actions.imprimer"), None),
        "menu-anonymat-initiales": (T("anonymat.initiales.titre"), None),
        "bouton-calques": (T("calques.titre"), "check box"),
        "bouton-analyse": (T("analyse.panneau.titre"), "check box"),
    }
    name, role = names[marker]
    found = [x for x in find_all(a, name=name, role=role) if x.getRoleName() not in ("label", "panel", "filler")]
    return found[0] if found else None


def tree_press(ctl):
    ac = ctl.queryAction()
    acts = [ac.getName(i) for i in range(ac.nActions)]
    for w in ("Press", "press", "click", "Toggle", "toggle"):
        if w in acts:
            ac.doAction(acts.index(w)); break
    else:
        ac.doAction(0)
    time.sleep(0.5)


def press_control(ctl):
    """The user's way of pressing a control: the mouse where it is drawn, Tab to it and Space, or
    the accessibility interface's press (MODE tree)."""
    if MODE == "tree":
        tree_press(ctl)
    elif MODE == "mouse":
        if not inside_window(ctl):
            check(False, f"mouse: {desc(ctl)} is not inside the window at {extents(ctl)}")
        click(ctl)
    elif ctl.getRoleName() in ("menu item", "radio menu item", "check menu item"):
        # In an open menu the arrows move between its entries.
        for _ in range(25):
            f = common.focus()
            if f is not None and same(f, ctl):
                break
            key("Down", pause=0.2)
        f = common.focus()
        if not check(f is not None and same(f, ctl), f"keys: the arrows reach the menu entry {desc(ctl)} ({desc(f) if f else None})"):
            return False
        key("Return")
    else:
        got = tab_to(ctl)
        if got is None:
            check(False, f"keys: {desc(ctl)} cannot be reached by Tab")
            return False
        key("space")
    return True


def press_patient():
    p = patient()
    if p is None:
        check(False, "no index person on the canvas")
        return
    if MODE == "mouse":
        click(p)
        return
    if MODE == "tree":
        tree_press(p)
        return
    # Keys: Tab into the canvas; an arrow puts the keyboard on the selected or index person, the
    # arrows move between persons, Enter selects.
    is_patient = lambda f: (f.name or "").startswith("Camille") and "Exemple" in (f.name or "")
    on_canvas = lambda f: desc(f)[0] == "canvas" or (f.parent is not None and desc(f.parent) and desc(f.parent)[0] == "canvas")
    f = tab_to(on_canvas, limit=60)
    for k in ("Down", "Left", "Right", "Up", "Down", "Left", "Left", "Right", "Right"):
        ff = common.focus()
        if ff is not None and is_patient(ff):
            break
        key(k, pause=0.25)
    ff = common.focus()
    check(ff is not None and is_patient(ff), f"keys: the index person has the focus ({desc(ff) if ff else None})")
    key("Return")


def next_in_bubble(last):
    b = bubble(3)
    want = T("guide.commencer") if last else T("visite.suivant")
    if b is None:
        check(False, "no bubble for the landmark step")
        return
    btns = find_all(b, name=want, role="push button")
    if not check(bool(btns), f"the landmark step offers {want!r}"):
        return
    if MODE == "mouse":
        click(btns[0])
    elif MODE == "tree":
        d = btns[0].description or ""
        check(T("visite.touches") in d, f"tree: {want!r} is read with the step: {d[:70]!r}")
        tree_press(btns[0])
    else:
        key("F6", pause=0.5)
        f = common.focus()
        check(f is not None and f.name == want, f"keys: F6 puts the focus on {want!r} (on {desc(f) if f else None})")
        d = (f.description or "") if f is not None else ""
        check(T("visite.touches") in d and "/" in T("visite.etape") or T("visite.touches") in d,
              f"keys: the focused {want!r} is read with the step: {d[:80]!r}")
        key("space")


def open_guide():
    """The guide as a user opens it from where they are."""
    if in_record():
        if MODE == "mouse":
            click(find(a, name=T("app.aide"), role="push button"))
        else:
            key("F1", pause=0.8)
        g = find(a, name=T("guide.titre"), role="push button", timeout=8)
        if MODE == "mouse":
            click(g)
        else:
            tab_to(g); key("space")
    else:
        if MODE == "mouse":
            click(find(a, name=T("accueil.decouvrir"), role="push button"))
        else:
            key("F1", pause=0.8)
    time.sleep(0.8)
    return find(a, name=T("guide.fermer"), role="push button", timeout=8)


def go_home():
    if in_record():
        back = [x for x in find_all(a, role="push button") if T("app.retourDossiers") in (x.name or "")]
        if back:
            if MODE == "mouse":
                click(back[0])
            else:
                tab_to(back[0]); key("space")
            time.sleep(1.5)


def tidy():
    """After a tour: what its steps opened is closed as a user closes it (Escape), back to the canvas."""
    for _ in range(3):
        key("Escape", pause=0.4)


def run_tour(chapter, section, screen, stop_at=None):
    full = f"{chapter}.{section}"
    steps = STEPS[full]
    title = T(f"guide.{chapter}.{section}.titre")
    open_guide()
    item = [x for x in find_all(a, name=title, role="push button")]
    if not check(bool(item), f"{full}: the guide's contents offer {title!r}"):
        tidy(); return
    press_control(item[0])
    time.sleep(0.5)
    tourb = find(a, name=T("visite.bouton"), role="push button", timeout=8)
    press_control(tourb)
    if screen == "dossier":
        find(a, name=T("app.aide"), role="push button", timeout=30)
        time.sleep(2.0)  # the example laid out and scrolled into view
    b = bubble(10)
    if not check(b is not None, f"{full}: the tour's bubble is shown"):
        return
    for i, (skey, marker, kind) in enumerate(steps):
        time.sleep(0.8)
        b = bubble(5)
        text = bubble_text(b) if b else ""
        want = T("visite.etape", n=i + 1, total=len(steps)).upper()
        check(want in text, f"{full} step {i + 1}: the bubble reads {text[:90]!r}")
        check(T(f"visite.{full}.{skey}")[:30] in text, f"{full} step {i + 1}: the bubble says the step's text")
        check(not any(T(h)[:25] in text for h in ("visite.introuvable", "visite.attente.dossier", "visite.attente.accueil")),
              f"{full} step {i + 1}: no 'not found' hint (the element {marker} is on screen)")
        snap(f"{LANG}-{MODE}-{full}-{i + 1}-{skey}")
        if stop_at == i:
            return b
        last = i == len(steps) - 1
        if kind == "A":
            if marker == "canevas-patient":
                press_patient()
            else:
                ctl = target_of(marker)
                if not check(ctl is not None, f"{full} step {i + 1}: the control of {marker} is found"):
                    log([n for n in names(a) if n[1]][:80])
                    return
                press_control(ctl)
        elif marker == "saisie-prenom":
            # As the step says: the first name typed on the canvas, Enter.
            type_keys("Dominique")
            key("Return")
        else:
            next_in_bubble(last)
        time.sleep(0.8)
        if last:
            check(bubble(1) is None, f"{full}: the tour has ended after its last step")
        else:
            b = bubble(3)
            check(b is not None and T("visite.etape", n=i + 2, total=len(steps)).upper() in bubble_text(b),
                  f"{full}: step {i + 1} done, the tour is at step {i + 2}")
    snap(f"{LANG}-{MODE}-{full}-fin")
    tidy()
    if full == "avance.anonymiser":
        # Names again: the initials chosen by the tour are set back as a user would.
        ctl = target_of("menu-actions")
        press_control(ctl)
        time.sleep(0.5)
        back = find_all(a, name=T("anonymat.aucun.titre"))
        if back:
            press_control(back[0])
        time.sleep(0.5)
        tidy()
    if full == "avance.proteger":
        ctl = target_of("accueil-reglages")
        if ctl is not None and is_checked(ctl):
            press_control(ctl)


def escape_half_way():
    """A record tour stopped by Escape at its second step: the record and the screen as they were."""
    go_home()
    b = run_tour("base", "fiche", "dossier", stop_at=0)
    press_patient()
    time.sleep(0.8)
    b = bubble(3)
    in_bubble = set((x.getRoleName(), x.name) for x in walk(b)) if b else set()
    before = sorted(n for n in names(a) if n[1] and n[0] in ("push button", "check box", "label") and n not in in_bubble)
    bshot = snap(f"{LANG}-{MODE}-echap-avant")
    key("Escape", pause=0.8)
    check(bubble(1) is None, "Escape half-way: the tour ended at once")
    after = sorted(n for n in names(a) if n[1] and n[0] in ("push button", "check box", "label"))
    ashot = snap(f"{LANG}-{MODE}-echap-apres")
    gone = [n for n in before if n not in after]
    new = [n for n in after if n not in before]
    check(not gone and not new, f"Escape half-way: the screen's controls are as they were (gone {gone[:6]}, new {new[:6]})")
    halo = find_all(a, name=T("halo.fiche"), role="push button")
    check(bool(halo), "Escape half-way: the editor did not hear the Escape (the halo of the selected person stays)")
    tidy()


todo = [s for s in SECTIONS if not ONLY or f"{s[0]}.{s[1]}" in ONLY]
for chapter, section, screen in todo:
    if screen == "accueil":
        go_home()
    log("tour", chapter, section)
    try:
        run_tour(chapter, section, screen)
    except SystemExit as e:
        check(False, f"{chapter}.{section}: the walk stopped: {e}")
        tidy()
if not ONLY or "escape" in ONLY:
    escape_half_way()
summary()
