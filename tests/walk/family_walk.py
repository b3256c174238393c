"""A clinician's first days: a 15-person, four-generation family built from the halo and the cards,
one of three ways — the real mouse (`mouse`), real keys only (`keys`), or the accessibility tree
(`tree`) — in French or English (the catalogue of the language gives every text looked for).
  LANGUAGE=fr LANG=fr_FR.UTF-8 bash /work/shared/walk/run.sh build/app/duradozedi "$(mktemp -d)" \
      tests/walk/family_walk.py fr mouse /tmp/fam-fr-mouse
Each line starting with "CHECK" says what was looked at and what was seen; "FAULT" marks something
seen to be wrong. Screenshots /tmp/fam-…-NN-what.png."""
import json, os, re, subprocess, sys, time
from walk import *
import common

LANG, MODE, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
HERE = os.path.dirname(os.path.abspath(__file__))
CAT = json.load(open(os.path.join(HERE, "..", "..", "resources", "i18n", LANG + ".json"), encoding="utf-8"))
shots = 0


def T(key, **kw):
    s = CAT[key]
    for k, v in kw.items():
        s = s.replace("{" + k + "}", v)
    return s


def snap(what):
    global shots
    shots += 1
    path = f"{OUT}-{shots:02d}-{what}.png"
    shot(path)
    log("shot", path)


def check(ok, what):
    print(("CHECK ok   " if ok else "FAULT      ") + what, flush=True)


def desc(acc):
    try:
        return (acc.getRoleName(), acc.name)
    except Exception:
        return None


def fdesc():
    f = focused(a)
    return desc(f) if f else None


def same(x, y):
    try:
        # Not by place: the card scrolls to show what takes the focus.
        return x.name == y.name and x.getRoleName() == y.getRoleName()
    except Exception:
        return False


def tab_to(target, limit=70, back=False):
    """Tab (or Shift+Tab) until the focus is on target; returns whether it got there."""
    for _ in range(limit):
        f = focused(a)
        if f is not None and same(f, target):
            return True
        key("shift+Tab" if back else "Tab", pause=0.12)
    f = focused(a)
    ok = f is not None and same(f, target)
    if not ok:
        check(False, f"keys: {desc(target)} never reached by Tab ({limit} presses); focus on {fdesc()}")
    return ok


def into_view(target):
    """The real wheel over the card until target is inside the window, as a person scrolls to it."""
    wx, wy, ww, wh = window_box()
    for _ in range(15):
        x, y, w, h = extents(target)
        if y >= wy and y + h <= wy + wh:
            return
        wheel(target if False else card_open(), notches=2, down=y + h > wy + wh, pause=0.3)


def act(target, keys_fallback=True):
    """Presses a control the walk's way."""
    if MODE == "mouse":
        x, y, w, h = extents(target)
        if y + h > window_box()[3] or y < 0:
            log("scrolling to", desc(target))
            into_view(target)
        click(target)
    elif MODE == "tree":
        act_ = target.queryAction()
        names_ = [act_.getName(i) for i in range(act_.nActions)]
        for want in ("Press", "press", "click", "Toggle", "toggle"):
            if want in names_:
                act_.doAction(names_.index(want)); break
        else:
            act_.doAction(0)
        time.sleep(0.5)
    else:
        if not tab_to(target):
            # Said above; the walk goes on from the control itself, never pressing another one.
            target.queryComponent().grabFocus(); time.sleep(0.3)
            if not same(focused(a), target):
                check(False, f"keys: the focus cannot even be put on {desc(target)}")
                return
        key("space")
    time.sleep(0.3)


def fill(field, text):
    if MODE == "mouse":
        click(field); key("ctrl+a", pause=0.1); type_keys(text)
    elif MODE == "tree":
        type_into(field, text)
    else:
        if not tab_to(field):
            field.queryComponent().grabFocus()
        key("ctrl+a", pause=0.1); type_keys(text)


def choose(combo, item_text):
    """Picks an entry of a list the walk's way."""
    if MODE == "tree":
        items = [c for c in walk(combo) if c.getRoleName() in ("list item", "menu item") and c.name == item_text]
        if not items:
            check(False, f"tree: the list {combo.name!r} has no entry {item_text!r}")
            return
        item = items[0]
        try:
            item.parent.querySelection().selectChild(item.getIndexInParent())
        except NotImplementedError:
            try:
                act_ = item.queryAction()
                acts = [act_.getName(i) for i in range(act_.nActions)]
                log("list item actions", acts)
                act_.doAction(0)
            except NotImplementedError:
                check(False, f"tree: the entry {item_text!r} of a list can be neither selected nor pressed")
        time.sleep(0.6)
        check(combo.name == item_text, f"tree: the list now reads {combo.name!r}")
        if combo.name != item_text:
            # The walk goes on as a screen reader user would: the focus on the list, real arrows.
            combo.queryComponent().grabFocus(); time.sleep(0.3)
            for _ in range(25):
                if combo.name == item_text:
                    break
                key("Down", pause=0.2)
        return
    if MODE == "keys":
        # A closed list takes the arrows: Down steps to the next entry.
        if not tab_to(combo):
            combo.queryComponent().grabFocus(); time.sleep(0.3)
        for _ in range(25):
            if combo.name == item_text:
                break
            key("Down", pause=0.2)
        check(combo.name == item_text, f"keys: the list reads {combo.name!r}")
        return
    if MODE == "mouse":
        click(combo)
    else:
        if not tab_to(combo):
            combo.queryComponent().grabFocus(); time.sleep(0.3)
            if not same(focused(a), combo):
                check(False, f"keys: the focus cannot even be put on {desc(combo)}")
                return
        key("space")
    time.sleep(0.5)
    if MODE == "mouse":
        items = find_all(a, name=item_text)
        log("choose", item_text, [(desc(i), extents(i)) for i in items])
        snap("liste-ouverte")
        cx = extents(combo)[0]
        items.sort(key=lambda i: abs(extents(i)[0] - cx))
        click(items[0] if items else find(a, name=item_text, timeout=5))
    else:
        for _ in range(20):
            f = focused(a)
            if f is not None and f.name == item_text:
                break
            key("Down", pause=0.15)
        key("Return")
    time.sleep(0.6)


def persons():
    return [p for p in find_all(a, role="push button") if p.name and any(
        p.name.startswith(n) for n in NAMES)]


def person(first, timeout=10):
    """A person on the canvas: its spoken name starts with its name (a link's starts with its kind)."""
    end = time.time() + timeout
    while True:
        found = [p for p in find_all(a, contains=first, role="push button") if p.name.startswith(first)]
        if found:
            return found[0]
        if time.time() > end:
            raise SystemExit(f"no person {first!r} on the canvas within {timeout} s")
        time.sleep(0.3)


def select(first):
    """Selects a person on the canvas and leaves the focus on its halo."""
    p = person(first)
    log("select", p.name, extents(p))
    if MODE == "mouse":
        # The top of the symbol: a neighbour's halo pills may cover its lower half and its name.
        x, y, w, h = extents(p)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + 14)], check=True)
        subprocess.run(["xdotool", "click", "1"], check=True)
    elif MODE == "tree":
        p.queryComponent().grabFocus(); time.sleep(0.2)
        act(p)
    else:
        # Persons are not on the Tab path (the arrows walk between them): the focus is put on the
        # person, then a real Enter selects it.
        p.queryComponent().grabFocus(); time.sleep(0.2)
        key("Return")
    time.sleep(0.6)


def name_new(first):
    """A relative just added from the halo: its first name is open for typing on the canvas."""
    time.sleep(0.8)
    f = focused(a)
    ok = f is not None and f.getRoleName() == "text" and f.name == T("noeud.prenomAria")
    check(ok, f"after a quick add the focus is on the on-canvas first name: {fdesc()}")
    if MODE == "tree" and ok:
        type_into(f, first)
    else:
        type_keys(first)
    key("Return"); time.sleep(1.0)
    person(first)
    if os.environ.get("WALK_STEPS"):
        snap("nomme-" + first)


def window_box():
    w = find(a, role="frame", name="Duradozedi", timeout=5)
    return extents(w)


def inside_window(acc, what):
    wx, wy, ww, wh = window_box()
    x, y, w, h = extents(acc)
    ok = x >= wx and y >= wy and x + w <= wx + ww and y + h <= wy + wh and w > 0 and h > 0
    check(ok, f"{what} inside the window: {x},{y} {w}×{h} in {wx},{wy} {ww}×{wh}")
    return ok


def halo(label):
    return find(a, name=label, role="push button", timeout=5)


def quick(relative_label, choice=None, first=None, pill=None):
    """A relative from the halo of the selected person: the pill, the menu entry, a choice."""
    if pill is not None:
        act(halo(pill))
    entry = find(a, name=relative_label, role="push button", timeout=5)
    act(entry)
    if choice is not None:
        heading, option = choice
        time.sleep(0.6)
        snap("choix-ouvert")
        hs = find_all(a, contains=heading.rstrip(" ?"))
        check(bool(hs), f"choice heading {heading!r} in the tree: {[desc(h) for h in hs]}")
        opts = find_all(a, name=option, role="push button")
        check(bool(opts), f"choice menu {heading!r} offers {option!r}")
        if opts:
            x, y, w, hh = extents(opts[0])
            check(hh >= 20, f"choice entry {opts[0].name!r} is {w}×{hh} px")
            inside_window(opts[0], f"choice entry {opts[0].name!r}")
        snap("choix")
        act(opts[0])
    name_new(first)


def card_open():
    return find(a, name=T("fiche.membre.titre"), timeout=5)


def open_card(first):
    select(first)
    act(halo(T("halo.fiche")))
    time.sleep(0.8)
    f = focused(a)
    check(f is not None and f.name != "← " + T("app.retourDossiers") and f.name != T("app.retourDossiers"),
          f"focus after the halo's Fiche: {fdesc()}")
    return card_open()


def close_card():
    key("Escape"); time.sleep(0.5)


NAMES = ["Camille", "Paul", "Marie", "Henri", "Odette", "Louis", "Rose", "Lina", "Tom", "Sam", "Léo",
         "Zoé", "Noa", "Jean", T("aria.personne.sansNom")]

# --- first start ---------------------------------------------------------------------------------
a = app()
print("window:", window_box())
common.make_vault(a, T)
key("Escape")  # the welcome guide
snap("accueil-vide")
click(find(a, name=T("accueil.nouveauDossier")))
click(find(a, name=T("fiche.membre.prenom"), role="text")); type_keys("Camille")
click(find(a, name=T("fiche.membre.nom"), role="text")); type_keys("Martin")
key("Return")
person("Camille Martin", timeout=15)
time.sleep(1)
snap("dossier")

# Fault 15: the canvas region is named.
regions = [n for r, n in names(a) if r in ("scroll pane", "panel", "canvas", "filler", "section", "grouping") and n]
print("named regions:", regions[:12])

# --- parents, grand-parents ----------------------------------------------------------------------
select("Camille")
f = focused(a)
print("focus after selecting Camille:", fdesc())
top = halo(T("halo.parentsFratrie"))
inside_window(top, "the upper pill of the index person")
quick(T("lien.type.pere"), first="Paul", pill=T("halo.parentsFratrie"))
snap("pere")
select("Camille")
quick(T("lien.type.mere"), first="Marie", pill=T("halo.parentsFratrie"))
select("Paul")
# Fault 8: a person at the top keeps its halo below the record bar.
top = halo(T("halo.parentsFratrie"))
back = find(a, contains=T("app.retourDossiers"), role="push button", timeout=5)
check(extents(top)[1] >= extents(back)[1] + extents(back)[3],
      f"upper pill of Paul at y {extents(top)[1]} below the record bar's back button (bottom {extents(back)[1] + extents(back)[3]})")
quick(T("lien.type.pere"), first="Henri", pill=T("halo.parentsFratrie"))
select("Paul")
quick(T("lien.type.mere"), first="Odette", pill=T("halo.parentsFratrie"))
select("Paul")
quick(T("lien.type.frere"), first="Jean", pill=T("halo.parentsFratrie"))
select("Marie")
quick(T("lien.type.pere"), first="Louis", pill=T("halo.parentsFratrie"))
select("Marie")
quick(T("lien.type.mere"), first="Rose", pill=T("halo.parentsFratrie"))
snap("grands-parents")

# --- siblings: a brother, a half-sister (fault 1: the "whose side" menu) ----------------------------
select("Camille")
quick(T("lien.type.frere"), first="Tom", pill=T("halo.parentsFratrie"))
select("Camille")
quick(T("lien.type.demi-soeur"), choice=(T("lien.choix.duCote"), "Paul Martin"), first="Lina",
      pill=T("halo.parentsFratrie"))
snap("demi-soeur")

# --- a partner (fault 7: a quick double press makes one person) -----------------------------------
select("Camille")
before = len(find_all(a, role="push button", contains=T("aria.personne.sansNom")))
pill = halo(T("lien.type.conjoint"))
if MODE == "mouse":
    click(pill, double=True)
elif MODE == "tree":
    act_ = pill.queryAction(); act_.doAction(0); act_.doAction(0); time.sleep(0.8)
else:
    tab_to(pill); key("space", "space", pause=0.8)
time.sleep(1.0)
after = len(find_all(a, role="push button", contains=T("aria.personne.sansNom")))
check(after - before == 1, f"a double press on Conjoint·e made {after - before} new person(s)")
name_new("Sam")

# --- children: Léo and Zoé, Noa, and a miscarriage -------------------------------------------------
for child in ("Léo", "Zoé", "Noa"):
    select("Camille")
    act(halo(T("lien.type.enfant")))
    time.sleep(0.5)
    opts = find_all(a, contains=T("lien.choix.avec", nom="Sam").split(" ")[0] + " Sam", role="push button")
    if opts:
        act(opts[0])
    name_new(child)
select("Camille")
act(halo(T("lien.type.enfant")))
time.sleep(0.5)
opts = find_all(a, contains="Sam", role="push button")
opts = [o for o in opts if o.name.startswith(T("lien.choix.avec", nom="").strip())]
if opts:
    act(opts[0])
time.sleep(0.8)
f = focused(a)
if f is not None and f.getRoleName() == "text":
    key("Escape")  # fault 5: Escape in the on-canvas rename keeps the focus on the canvas
    time.sleep(0.6)
    f = focused(a)
    check(f is not None and T("app.retourDossiers") not in (f.name or ""), f"focus after Escape in the rename: {fdesc()}")
snap("enfants")

# The miscarriage: its card's life symbol.
unnamed = person("Martin", timeout=5)
if MODE == "mouse":
    click(unnamed)
else:
    unnamed.queryComponent().grabFocus(); key("Return")
time.sleep(0.6)
act(halo(T("halo.fiche")))
time.sleep(0.8)
card = card_open()
sym = find(card, contains=T("notation.symboleVie.aucun") if "notation.symboleVie.aucun" in CAT else "(", role="combo box", timeout=5)
print("life symbol list:", sym.name)
# Fault 3: the wheel over the list, not focused, changes nothing.
v0 = sym.name
wheel(sym, notches=3)
check(sym.name == v0, f"wheel over the life symbol list: {v0!r} -> {sym.name!r}")
choose(sym, T("notation.symboleVie.fausse-couche"))
time.sleep(0.8)
miscarriage = [n for r, n in names(a) if n and T("aria.description.vie.fausse-couche").lower() in n.lower()]
print("miscarriage in the tree:", miscarriage[:3])
nom = find(card, name=T("fiche.membre.nom"), role="text", timeout=5)
check(nom.queryText().getText(0, -1) == "", f"the miscarriage's last name: {nom.queryText().getText(0, -1)!r}")
snap("fausse-couche")
close_card()

# --- twins: Léo and Zoé, from Léo's card ------------------------------------------------------------
card = open_card("Léo")
act(find(card, name=T("fiche.membre.ajouter"), role="push button"))
act(find(card, name=T("menuTransversal.ouvrir"), role="push button", timeout=5))
time.sleep(0.5)
print("transversal combos:", [c.name for c in find_all(card, role="combo box")])
# Qt names a list on Linux by its value (its label is given as a relation).
who = find(card, role="combo box", name=T("menuTransversal.choisir"), timeout=5)
choose(who, next(c.name for c in walk(who) if c.name and c.name.startswith("Zoé")))
nature = find(card, role="combo box", name=T("menuTransversal.nature.affectif"), timeout=5)
choose(nature, T("lien.structurel.jumeaux"))
snap("jumeaux-menu")
act(find(card, name=T("menuTransversal.creerLien"), role="push button", timeout=5))
time.sleep(1.0)
twins = [n for r, n in names(a) if n and T("aria.description.jumeaux.autre").lower() in n.lower()]
close_card()

# --- household (fault 9): Camille, Sam and the children ---------------------------------------------
for who_ in ("Camille", "Sam"):
    card = open_card(who_)
    if not find_all(card, name=T("fiche.membre.foyer"), role="text"):
        act(find(card, name=T("fiche.membre.foyer"), role="push button"))
    field = find(card, name=T("fiche.membre.foyer"), role="text", timeout=5)
    fill(field, "Foyer Martin" if who_ == "Camille" else "Foy")
    time.sleep(0.6)
    if who_ == "Sam":
        lst = find_all(card, name=T("fiche.membre.foyerSuggestions"), role="list")
        check(bool(lst), "household suggestions in the tree")
        snap("foyer-suggestions")
        key("Down"); key("Return")
        time.sleep(0.5)
        check(field.queryText().getText(0, -1) == "Foyer Martin",
              f"household by keys: {field.queryText().getText(0, -1)!r}")
    close_card()
frames = [n for r, n in names(a) if n and "Foyer Martin" in n]
check(bool(frames), f"household in the tree: {frames[:3]}")

# --- links: a conflictual one, an abuse ------------------------------------------------------------
select("Camille")
act(halo(T("halo.lien")))
time.sleep(0.5)
menu_entry = find(a, name=T("lien.qualite.conflictuelle"), role="push button", timeout=5)
inside_window(menu_entry, "the link menu's Conflictuelle")
last = find(a, name=T("lien.maltraitance.negligence"), role="push button", timeout=5)
inside_window(last, "the link menu's last entry")
snap("menu-lien")
act(menu_entry)
time.sleep(0.6)
print("focus after a quality:", fdesc())
check(T("app.retourDossiers") not in ((focused(a).name if focused(a) else "") or ""), f"focus after a quality: {fdesc()}")
banner = [n for r, n in names(a) if n and T("app.relier", nom="").split("—")[0].strip("* ").rstrip() in n]
print("banner:", banner[:2])
snap("mode-liaison")
select("Marie")
time.sleep(1.0)
select("Paul")
act(halo(T("halo.lien")))
act(find(a, name=T("lien.maltraitance.violence-physique"), role="push button", timeout=5))
role = find(a, name=T("lien.sens.auteur"), role="push button", timeout=5)
x, y, w, h = extents(role)
check(h >= 20, f"abuse role entry {w}×{h} px")
snap("role")
act(role)
select("Tom")
time.sleep(1.0)
snap("famille")

# --- the tree: every person and link named and described --------------------------------------------
buttons = find_all(a, role="push button")
people = [b for b in buttons if b.name and (any(b.name.startswith(n) for n in NAMES) or b.name == "Martin")]
print("persons in the tree:", len(people))
for p in people:
    print("  person:", p.name, "|", p.description)
links = [b for b in buttons if b.name and re.match(T("aria.lien.autre", gens="").strip() + "|" +
         T("aria.lien.couple", gens="").strip() + "|" + T("aria.lien.filiation", enfant="", parents="").split(":")[0], b.name)]
for l in links:
    print("  link:", l.name, "|", l.description)
unnamed_ctrls = [(r, n) for r, n in names(a) if r in ("push button", "check box", "combo box", "text", "toggle button", "radio button") and not n]
check(not unnamed_ctrls, f"controls without a name: {unnamed_ctrls[:10]}")
print("focus at the end:", fdesc())
