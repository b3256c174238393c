"""The example record and its analysis, as a new user meets them: first start, the guide's
"Voir un exemple", the "Analyse" toggle by the real mouse, a counter made active through the
accessibility tree, Escape twice by real keys. Screenshots into OUT (a folder).
  bash ../shared/walk/run.sh build/app/duradozedi "$(mktemp -d)" tests/walk/analysis_walk.py OUT"""
import os, sys, time
from walk import *

out = sys.argv[1] if len(sys.argv) > 1 else "."
os.makedirs(out, exist_ok=True)
a = app()
click(find(a, role="check box", contains="j’accepte"))
click(find(a, name="Accepter et ouvrir le logiciel"))
pw = []
while len(pw) < 2:
    pw = find_all(a, role="password text"); time.sleep(0.3)
for f in pw[:2]:
    click(f); type_keys("correct horse battery 9")
click(find(a, name="Chiffrer mes dossiers et continuer"))
find(a, contains="Code de récupération :", timeout=30)
click(find(a, contains="J’ai noté"))
# The welcome guide opens by itself: its "Voir un exemple" opens the example.
click(find(a, name="Voir un exemple", timeout=15))
time.sleep(4)
shot(os.path.join(out, "0-apres-exemple.png"))
print([x for x in names(a) if "nalyse" in x[1] or "Dossiers" in x[1]][:6])
find(a, name="Analyse", role="check box", timeout=30)
time.sleep(1.5)
shot(os.path.join(out, "1-exemple.png"))
click(find(a, name="Analyse", role="check box"))
time.sleep(0.8)
shot(os.path.join(out, "2-analyse.png"))
rows = [(r, n) for r, n in names(a) if "Décès" in n]
print("rows:", rows[:4])
press(a, name="Décès : 5", role=rows[0][0])
time.sleep(0.8)
shot(os.path.join(out, "3-isole.png"))
key("Escape")
time.sleep(0.4)
shot(os.path.join(out, "4-relache.png"))
key("Escape")
time.sleep(0.4)
shot(os.path.join(out, "5-ferme.png"))
print("focus on:", (focused(a).name if focused(a) else None))
