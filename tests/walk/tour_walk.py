"""A guided tour as a new user follows it: first start, the welcome guide, the section "Créer un
dossier" and its "Un exemple, pas à pas" by the real mouse, each step done as the bubble asks (a real click on
the ringed control, then "Commencer"), then the layers tour from the guide (F1), which opens the example first,
stopped half-way by a real Escape. Screenshots into OUT (a folder).
  bash ../shared/walk/run.sh build/app/duradozedi "$(mktemp -d)" tests/walk/tour_walk.py OUT"""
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
time.sleep(1)
shot(os.path.join(out, "1-guide.png"))
click(find(a, name="Créer un dossier", timeout=15))
time.sleep(0.5)
click(find(a, name="Un exemple, pas à pas", timeout=15))
time.sleep(1)
shot(os.path.join(out, "2-etape-1.png"))
print("bubble:", [n for r, n in names(a) if "Étape" in n or "Guide d" in n][:3])
click(find(a, name="+ Nouveau dossier"))
time.sleep(1)
shot(os.path.join(out, "3-etape-2.png"))
click(find(a, name="Commencer", timeout=10))
time.sleep(0.6)
shot(os.path.join(out, "4-fin.png"))
print("tour ended:", not [n for r, n in names(a) if "Quitter la visite" in n])
# A record tour: the guide again (F1 on the home screen), its next section, its tour.
key("Escape")
time.sleep(0.5)
key("F1")
time.sleep(1)
click(find(a, name="Calques", timeout=10))
time.sleep(0.5)
shot(os.path.join(out, "5-guide-section.png"))
click(find(a, name="Un exemple, pas à pas", timeout=15))
# The example opens first; the tour waits for it.
find(a, name="Analyse", role="check box", timeout=30)
time.sleep(1.5)
shot(os.path.join(out, "6-visite-dossier.png"))
key("Escape")
time.sleep(0.6)
shot(os.path.join(out, "7-echap.png"))
print("after Escape, tour running:", bool([n for r, n in names(a) if "Quitter la visite" in n]))
