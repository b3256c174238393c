"""The record's actions menu walked end to end, in the language of WALK_LANG (fr or en) and by the
means of WALK_HOW (mouse: the real mouse; keys: real keys only; the accessibility tree is used in
both for the tree's own checks): the menu and its groups in the tree, a backup exported through
Qt's file dialog, the record changed and the backup imported back (the replace question), a backup
edited by hand (the checksum question), hostile files (deep brackets, 9 MB, not JSON, a file sealed
by another vault with a wrong password), the picture exported, the record duplicated, the layout
re-run and undone, initials and codes.
  WALK_LANG=fr WALK_HOW=mouse bash /work/shared/walk/run.sh build/app/duradozedi "$(mktemp -d)" \
      tests/walk/actions_walk.py /tmp/actions-fr
For English, start the program in English too: LANG=en_US.UTF-8 WALK_LANG=en WALK_HOW=keys.
The walk was run at 1280 x 800 with a copy of run.sh whose screen size was changed. No window
manager runs under the virtual X server: the X focus is handed back to the program's window after
each file dialog and to each message box, as a window manager would. Run from the worktree (it
reads the catalogues and calls build/cli/duradozedi-cli). It prints what
it saw and leaves screenshots OUT-*.png and the files it wrote in OUT-files/."""
import json, os, subprocess, sys, time
from walk import *
import common

ROOT = os.getcwd()
LANG = os.environ.get("WALK_LANG", "fr")
HOW = os.environ.get("WALK_HOW", "mouse")
CAT = json.load(open(f"{ROOT}/resources/i18n/{LANG}.json"))
CLI = f"{ROOT}/build/cli/duradozedi-cli"
OUT = sys.argv[1] if len(sys.argv) > 1 else "/tmp/actions"
FILES = OUT + "-files"
import shutil
shutil.rmtree(FILES, ignore_errors=True)
os.makedirs(FILES)
PASSWORD = "correct horse battery 9"
step_no = [0]


def T(k, **p):
    s = CAT[k]
    for n, v in p.items():
        s = s.replace("{" + n + "}", str(v))
    return s


def say(*a):
    print(*a, flush=True)


def snap(label):
    step_no[0] += 1
    path = f"{OUT}-{step_no[0]:02d}-{label}.png"
    shot(path)
    say("   screenshot", os.path.basename(path))


def act(acc):
    """Presses acc the way this walk goes: the real mouse, or real keys (focus then Return)."""
    if HOW == "mouse":
        click(acc)
    else:
        acc.queryComponent().grabFocus()
        key("Return")


def first_start(a):
    common.make_vault(a, T, PASSWORD)
    key("Escape")
    click(find(a, name=T("accueil.nouveauDossier")))
    click(find(a, name=T("accueil.form.prenom"), role="text")); type_keys("Camille")
    click(find(a, name=T("accueil.form.nom"), role="text")); type_keys("Exemple")
    key("Return")
    find(a, contains="Camille Exemple", role="push button", timeout=15)


def add_relative(a, person, menu_key, entry_key, first):
    p = find(a, contains=person, role="push button", timeout=15)
    p.queryComponent().grabFocus(); key("Return")
    click(find(a, name=T(menu_key)))
    click(find(a, name=T(entry_key)))
    time.sleep(0.5)
    type_keys(first); key("Return")
    time.sleep(0.8)
    key("Escape")


def persons(a):
    """The persons on the canvas, by their accessible names."""
    c = find(a, role="canvas")
    out = []
    for x in find_all(c, role="push button"):
        n = x.name or ""
        try:
            parent = x.parent.getRoleName()
        except Exception:
            parent = ""
        if parent == "canvas" and not any(n.startswith(w) for w in ("Lien", "Filiation", "Link", "Descent", "Couple",
                                                                    "Zoom", "Ajuster", "Fit")):
            out.append(n)
    return sorted(out)


def menu_button(a):
    return find(a, name=T("actions.plus"))


def open_menu(a, how=None):
    how = how or HOW
    b = menu_button(a)
    if how == "mouse":
        click(b)
    elif how == "tree":
        press(a, name=T("actions.plus"), role=b.getRoleName())
    else:
        b.queryComponent().grabFocus(); key("Return")
    try:
        return find(a, name=T("actions.menuAria"))
    except SystemExit:
        f = focused(a)
        say("   !! the menu did not open by", how, "; focus on", f.getRoleName() if f else None, repr(f.name) if f else None)
        snap("menu-missing")
        raise


def choose(a, label, how=None):
    """Opens the menu and chooses the entry named label."""
    how = how or HOW
    m = open_menu(a, how)
    e = find(m, name=label)
    if how == "mouse":
        click(e)
    elif how == "tree":
        e.queryAction().doAction(0); time.sleep(0.5)
    else:
        for _ in range(20):
            f = focused(a)
            if f is not None and f.name == label:
                break
            key("Down", pause=0.15)
        f = focused(a)
        if f is None or f.name != label:
            say("   !! the keyboard never reached", repr(label), "focus on", f.name if f else None)
        key("Return")
    time.sleep(0.8)


def file_dialog(a, title, path, how=None):
    """Qt's own file dialog: the path typed into its name field, then Enter."""
    how = how or HOW
    d = find(a, name=title, role="dialog", timeout=10)
    fields = [t for t in find_all(d, role="text")]
    name_field = fields[-1] if fields else None
    if how == "tree" and name_field is not None:
        type_into(name_field, path)
        key("Return")
    else:
        key("ctrl+a"); type_keys(path); key("Return")
    time.sleep(1.2)
    # Without a window manager the X focus does not come back to the main window by itself
    # once the dialog's own window is gone; a window manager would give it back.
    focus_window()
    return d


def alert_text(a, timeout=8):
    """The text of the message box on screen, or None."""
    end = time.time() + timeout
    while time.time() < end:
        for d in find_all(a, role="alert") + find_all(a, role="dialog"):
            labels = [l.name for l in find_all(d, role="label") if l.name]
            if labels:
                return d, " | ".join(labels)
        time.sleep(0.3)
    return None, None


def question(a, timeout=8):
    """The confirmation question on screen: its text (the overlay's name), or None."""
    end = time.time() + timeout
    while time.time() < end:
        for b in find_all(a, name=T("confirmation.confirmer"), role="push button"):
            return b.parent.parent.name if b.parent is not None else "?"
        time.sleep(0.3)
    return None


def answer(a, yes):
    b = find(a, name=T("confirmation.confirmer" if yes else "confirmation.annuler"), role="push button")
    act(b)
    time.sleep(0.8)


def close_alert(a):
    d, _ = alert_text(a, timeout=3)
    if d is None:
        return
    ok = find_all(d, role="push button")
    if ok and HOW == "mouse":
        click(ok[0])
    elif ok:
        # Without a window manager a new window does not take the X focus: it is given to the
        # newest window of the program, as a window manager would.
        ids = subprocess.run(["xdotool", "search", "--name", "^Duradozedi$"], capture_output=True,
                             text=True).stdout.split()
        if ids:
            subprocess.run(["xdotool", "windowfocus", ids[-1]], stderr=subprocess.DEVNULL)
            time.sleep(0.3)
        key("Return")
    time.sleep(0.6)
    focus_window()


def cli(*args, stdin=None):
    r = subprocess.run([CLI, *args], capture_output=True, text=True, input=stdin)
    return r.returncode, r.stdout, r.stderr


# ------------------------------------------------------------------------------------------------
a = app()
first_start(a)
add_relative(a, "Camille Exemple", "halo.parentsFratrie", "lien.type.pere", "Jean")
add_relative(a, "Camille Exemple", "halo.parentsFratrie", "lien.type.mere", "Marie")
start = persons(a)
say("0. record:", start)

# 1. The menu, its groups and entries in the tree; by keys, reached with Tab from the back button.
if HOW == "keys":
    find(a, contains=T("app.retourDossiers"), role="push button").queryComponent().grabFocus()
    seen = []
    for _ in range(8):
        key("Tab", pause=0.2)
        f = focused(a)
        seen.append(f.name if f else None)
        if f is not None and f.name == T("actions.plus"):
            break
    say("1. Tab from the back button:", seen)
    key("Return")
    m = find(a, name=T("actions.menuAria"))
else:
    m = open_menu(a)
f = focused(a)
say("1. menu open; focus on", f.getRoleName() if f else None, repr(f.name) if f else None)
groups = [g.name for g in find_all(m, role="panel")]
entries = [(e.getRoleName(), e.name) for e in find_all(m, role="menu item")]
say("   groups:", groups)
say("   entries:", entries)
snap("menu")
key("End"); f1 = focused(a); key("Down"); f2 = focused(a)
say("   End ->", f1.name if f1 else None, "; Down ->", f2.name if f2 else None)
key("Escape")
f = focused(a)
say("   Escape: menu open?", bool(find_all(a, name=T("actions.menuAria"))), "focus on", f.name if f else None)

# 2. Export a backup.
backup = f"{FILES}/backup-{LANG}.json"
choose(a, T("actions.exporter"))
snap("export-dialog")
# Typed without its extension, as people do: the file is still a .json backup.
file_dialog(a, T("actions.exporter"), backup[:-len(".json")])
time.sleep(1.5)
say("2. backup written:", os.path.exists(backup), os.path.getsize(backup) if os.path.exists(backup) else 0, "bytes")
d, t = alert_text(a, timeout=2)
if t:
    say("   alert:", t); close_alert(a)
f = focused(a)
say("   focus after export on", f.getRoleName() if f else None, repr(f.name) if f else None)

# 3. Change the record, then import the backup back: the replace question.
add_relative(a, "Camille Exemple", "halo.parentsFratrie", "lien.type.frere", "Louis")
changed = persons(a)
say("3. changed record:", changed)
choose(a, T("actions.importer"))
snap("import-dialog")
file_dialog(a, T("actions.importer"), backup)
q = question(a)
say("   question:", q)
snap("replace-question")
answer(a, False)
say("   after No:", persons(a) == changed)
choose(a, T("actions.importer"))
file_dialog(a, T("actions.importer"), backup)
q = question(a)
answer(a, True)
time.sleep(1)
after = persons(a)
say("   after Yes:", after, "== start:", after == start)
snap("imported")
key("ctrl+z"); time.sleep(0.8)
say("   undo:", persons(a) == changed)
key("ctrl+shift+z"); time.sleep(0.8)

# 4. A backup edited by hand: the checksum question.
pwfile = f"{FILES}/pw"
open(pwfile, "w").write(PASSWORD)
rc, plain, err = cli("open", backup, "--password-file", pwfile)
say("4. cli open of the export:", rc, err.strip()[:120])
if rc == 0:
    doc = json.loads(plain)
    for n in doc["nodes"]:
        ident = n.get("data", {}).get("metadata", {}).get("identity", {})
        if ident.get("firstName") == "Jean":
            ident["firstName"] = "Jeannot"
    edited = f"{FILES}/edited-{LANG}.json"
    json.dump(doc, open(edited, "w"), ensure_ascii=False, indent=2)
    before = persons(a)
    choose(a, T("actions.importer"))
    file_dialog(a, T("actions.importer"), edited)
    q = question(a)
    say("   question:", q)
    snap("checksum-question")
    answer(a, False)
    say("   declined, unchanged:", persons(a) == before)
    choose(a, T("actions.importer"))
    file_dialog(a, T("actions.importer"), edited)
    question(a); answer(a, True)
    q = question(a)
    say("   then:", q)
    answer(a, True)
    time.sleep(1)
    say("   imported:", persons(a))
    key("ctrl+z"); time.sleep(0.8)
    say("   undone:", persons(a) == before)

# 5. Hostile files: refused with their message, the record unchanged.
deep = f"{FILES}/deep.json"
open(deep, "w").write("[" * 200000 + "]" * 200000)
big = f"{FILES}/big.json"
with open(big, "w") as fh:
    fh.write('{"nodes": [], "edges": [], "pad": "' + "x" * (9 * 1024 * 1024) + '"}')
notjson = f"{FILES}/notjson.json"
open(notjson, "w").write("Ceci n'est pas un génogramme.\n")
badsum = f"{FILES}/badsum.json"
if rc == 0:
    doc = json.loads(plain); doc["checksum"] = "0" * 64
    json.dump(doc, open(badsum, "w"), indent=2)
foreign = f"{FILES}/foreign.json"
open(f"{FILES}/pw2", "w").write("another vault password 7")
if rc == 0:
    open(f"{FILES}/plain.json", "w").write(plain)
    r2 = cli("seal", f"{FILES}/plain.json", "--password-file", f"{FILES}/pw2", "-o", foreign)
    say("5. sealed by another vault:", r2[0], r2[2].strip()[:100])
before = persons(a)
for label, path in (("deep", deep), ("big", big), ("notjson", notjson), ("badsum", badsum), ("foreign", foreign)):
    if not os.path.exists(path):
        continue
    choose(a, T("actions.importer"))
    file_dialog(a, T("actions.importer"), path)
    if label == "foreign":
        pf = find(a, name=T("coffre.demande.champ"), role="password text", timeout=10)
        f = focused(a)
        say("   password prompt; focus on", f.getRoleName() if f else None)
        snap("password-prompt")
        type_keys("wrong password 1"); key("Return")
    if label == "badsum":
        q = question(a)
        say("   badsum question:", q)
        answer(a, False)
        say("   badsum declined, unchanged:", persons(a) == before)
        continue
    d, t = alert_text(a, timeout=30)
    say(f"   {label}: alert:", t)
    snap(f"refused-{label}")
    close_alert(a)
    f = focused(a)
    say(f"   {label}: unchanged:", persons(a) == before, "; window answers:", bool(find_all(a, name=T("actions.plus"))),
        "; focus on", f.getRoleName() if f else None, repr(f.name) if f else None)

# 6. The picture.
picture = f"{FILES}/picture-{LANG}.png"
choose(a, T("actions.image"))
snap("image-dialog")
file_dialog(a, T("actions.image"), picture[:-len(".png")])
time.sleep(2)
say("6. picture written:", os.path.exists(picture), os.path.getsize(picture) if os.path.exists(picture) else 0)
if os.path.exists(picture):
    r = subprocess.run(["identify", picture], capture_output=True, text=True)
    say("  ", r.stdout.strip())

# 7. Initials, codes, names.
for mode in ("initiales", "codes", "aucun"):
    choose(a, T(f"anonymat.{mode}.titre"))
    time.sleep(0.6)
    say(f"7. {mode}:", persons(a), "; bar:", [n for r, n in names(a, role="label")][:3])
    b = menu_button(a)
    snap(f"anonymat-{mode}")

# 8. Re-run the layout and undo it: a person dragged first.
p = find(a, contains="Marie", role="push button")
x, y, w, h = extents(p)
subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2), "mousedown", "1"], check=True)
for i in range(1, 8):
    subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2 + 30 * i), str(y + h // 2 + 20 * i)], check=True)
    time.sleep(0.05)
subprocess.run(["xdotool", "mouseup", "1"], check=True); time.sleep(0.8)
moved = extents(find(a, contains="Marie", role="push button"))
choose(a, T("actions.reorganiser"))
time.sleep(1.5)
laid = extents(find(a, contains="Marie", role="push button"))
snap("reorganised")
key("ctrl+z"); time.sleep(1)
back = extents(find(a, contains="Marie", role="push button"))
say("8. Marie: start", (x, y), "dragged", moved[:2], "laid out", laid[:2], "undo", back[:2])

# 9. Events shown flag.
choose(a, T("actions.evenements.masquer"))
m = open_menu(a)
say("9. events entry now:", [e.name for e in find_all(m, role="menu item") if "vén" in e.name or "vent" in e.name])
key("Escape")
choose(a, T("actions.evenements.afficher"))

# 10. Duplicate: the copy opens, the original unchanged.
choose(a, T("dossier.dupliquer.menu"))
dlg = find(a, name=T("dossier.dupliquer.titre"))
f = focused(a)
say("10. duplicate dialog; focus on", f.getRoleName() if f else None, repr(f.name) if f else None)
snap("duplicate-dialog")
first = find(dlg, name=T("dossier.dupliquer.prenom"), role="text")
if HOW == "mouse":
    click(first)
else:
    first.queryComponent().grabFocus()
key("ctrl+a"); type_keys("Copie")
if HOW == "mouse":
    click(find(dlg, name=T("dossier.dupliquer.bouton")))
else:
    key("Return")
time.sleep(2.5)
bar = [n for r, n in names(a, role="label")][:3]
say("   after Créer la copie: bar", bar, "persons", persons(a))
snap("copy-open")
act(find(a, contains=T("app.retourDossiers"), role="push button"))
time.sleep(1.5)
snap("home-after-copy")
say("   home lists:", [n for r, n in names(a) if "Exemple" in (n or "")][:6])

open_rec = find(a, name=T("accueil.dossiers.ouvrir", nom="Camille Exemple"))
act(open_rec)
time.sleep(2)
say("   the original reopened:", persons(a), "== before the copy:", persons(a) == start)
snap("original")

# 11. The file sealed by another vault, with its own password: read; the prompt cancelled: refused.
before = persons(a)
if os.path.exists(foreign):
    choose(a, T("actions.importer"))
    file_dialog(a, T("actions.importer"), foreign)
    find(a, name=T("coffre.demande.champ"), role="password text", timeout=10)
    type_keys("another vault password 7"); key("Return")
    q = question(a, timeout=20)
    say("11. right password: question", q)
    answer(a, False)
    say("   declined, unchanged:", persons(a) == before)
    choose(a, T("actions.importer"))
    file_dialog(a, T("actions.importer"), foreign)
    find(a, name=T("coffre.demande.champ"), role="password text", timeout=10)
    cancel = find(a, name=T("coffre.demande.annuler"), role="push button")
    act(cancel)
    d, t = alert_text(a, timeout=10)
    say("   prompt cancelled: alert", t)
    close_alert(a)
    f = focused(a)
    say("   focus after the alert:", f.getRoleName() if f else None, repr(f.name) if f else None)

# 12. Half-siblings: there are none.
choose(a, T("actions.demiFratries"))
d, t = alert_text(a, timeout=5)
say("12. half-siblings: alert", t)
snap("half-siblings")
close_alert(a)

# 13. In codes mode the picture is offered as "anonyme".
choose(a, T("anonymat.codes.titre"))
choose(a, T("actions.image"))
dlg = find(a, name=T("actions.image"), role="dialog", timeout=10)
say("13. picture name offered in codes:", [t.getText(0, -1) if hasattr(t, "getText") else t.queryText().getText(0, -1)
                                          for t in find_all(dlg, role="text")][-1:])
snap("image-codes")
key("Escape"); time.sleep(0.8); focus_window()
say("   button highlighted mode; picture cancelled, dialog gone:", not find_all(a, name=T("actions.image"), role="dialog"))
choose(a, T("anonymat.aucun.titre"))

# 14. The duplicate dialog: a date it cannot read, Escape, the focus back on the menu button.
choose(a, T("dossier.dupliquer.menu"))
dlg = find(a, name=T("dossier.dupliquer.titre"))
bd = find(dlg, name=T("dossier.dupliquer.naissance"), role="text")
if HOW == "mouse":
    click(bd)
else:
    key("Tab"); key("Tab")
type_keys("le 3 mai")
time.sleep(0.5)
say("14. date warning shown:", bool(find_all(dlg, contains=T("dossier.dupliquer.formatDate")[:20])))
snap("duplicate-date")
key("Escape"); time.sleep(0.8)
f = focused(a)
say("   after Escape: dialog gone", not find_all(a, name=T("dossier.dupliquer.titre")), "; focus on",
    f.getRoleName() if f else None, repr(f.name) if f else None)
