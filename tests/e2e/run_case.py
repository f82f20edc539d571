#!/usr/bin/env python3
"""Runs one end-to-end case against the built quorvane binary.

A case is one folder under tests/e2e/cases:

  args             the arguments, one per line (an empty line is an empty
                   argument); the program sees "quorvane" as its path
  setup            optional: a bash script run in the work folder first
  expected/status  the exit status
  expected/stdout  the exact standard output
  expected/stderr  the exact standard error ("Time (ms) = N" stands for any
                   timing value, ".quorvane-XXXXXX" for any name of a
                   temporary file: ".quorvane-" and 6 letters or digits)
  expected/files/  every file the run creates or rewrites in the work
                   folder, byte for byte; a temporary file that the run
                   leaves, named as above, stands there as .quorvane-XXXXXX
                   (the first of a folder; any other keeps its own name)
  no_sbml_check    optional: why the SBML documents of this case are not
                   loaded with libSBML (every other case's expected ones
                   are, by the test CASE.libsbml that tests/CMakeLists.txt
                   adds, see check_sbml.py)
  stdout_to_file   optional: standard output goes to a file outside the work
                   folder instead of a pipe; expected/stdout is what that
                   file holds after the run
  stdout_before    optional (implies stdout_to_file): bytes written on that
                   file before the run, through the open file that the run
                   inherits, as "echo" before the program in
                   "( echo ...; quorvane ...; echo ... ) > file"
  stdout_after     optional (likewise): bytes written on it after the run,
                   through the same open file
  stdout_append    optional (likewise): the file is opened to append, as
                   ">> file" opens it, stdout_before being its content then
  stdout_to_null   optional: standard output goes to the null device (as
                   under cron); expected/stdout is then empty
  stderr_to_full   optional: standard error goes to the full device, where
                   every write fails; expected/stderr is then empty
  memory_limit     optional: the address-space limit of the run, in MiB (as
                   ulimit -v sets it); the case is skipped when the binary
                   cannot even print its help under it (a sanitizer build
                   reserves far more address space)
  unprivileged     optional: when the runner is root, the run is made as the
                   user nobody, for whom permissions hold; the setup may give
                   files to nobody (the runner exports QUORVANE_E2E_USER=nobody
                   to it then). Skipped, with the reason, where it cannot be.
  groups           optional, with unprivileged: the supplementary groups of
                   that run, one name a line (nobody has none otherwise)
  needs            optional: the programs that setup or check use beyond the
                   usual ones, one name a line (not copied into the work
                   folder); the case is skipped, naming them, where one of
                   them is not installed
  check            optional: a bash script run in the work folder after the
                   run, with the environment of setup; a non-zero status
                   fails the case, with what it printed (for what the files
                   must keep beyond their bytes: owner, group, mode, links,
                   ACLs, inode flags, mounts)
  mount_namespace  optional: the case runs, setup and check included, in a
                   mount namespace of its own (unshare -m), so that setup
                   may mount (a bind mount, a small tmpfs); the mounts under
                   the case's folder are undone before it is removed.
                   Skipped where it cannot be (not root, no namespaces).
  trace            optional: the run is traced by strace (its file and
                   descriptor calls, every thread), into the file that
                   $QUORVANE_E2E_TRACE names for check; skipped where
                   tracing is not allowed. The case needs strace.
  inject           optional: arguments of strace, one per line, that make
                   some calls of the run fail, such as
                       -P
                       network.xml
                       -e
                       inject=renameat,renameat2:error=EIO
                   The run goes under "strace -f -o LOG <them> -- quorvane
                   ...", in the work folder, where -P matches a call whose
                   path is that very string (relative to any folder, as the
                   path of renameat(fd, "network.xml", ...) is), or the
                   absolute path that it leads to from the work folder, or
                   a descriptor open on that file; not "./network.xml".
                   Together with trace, one strace does both: the calls
                   that inject names are then traced as well, and -P
                   narrows the trace to its path. LOG is the file that
                   $QUORVANE_E2E_TRACE names for check, where strace marks
                   each failure it made "(INJECTED)". Not -q there: the
                   runner silences strace's messages itself. Skipped where
                   strace cannot trace or inject. The case needs strace.
  protected_symlinks
                   optional: the case needs the kernel to protect links in
                   sticky world-writable folders (fs.protected_symlinks =
                   1): such a link, the last component of a path, is
                   followed only by its owner, or when the folder's owner
                   owns it; otherwise the call fails with EACCES. Where the
                   setting is 0, the run (not setup or check) preloads the
                   library that --shim names, which refuses those follows
                   as the kernel would (tests/e2e/liens_proteges.cpp);
                   skipped without --shim.
  signal           optional: the name of a signal (INT, TERM, HUP, QUIT,
                   KILL, ...) sent to the run as soon as a new file appears
                   in the work folder, or the run holds open a file in the
                   work folder that was not there before it (a temporary
                   file without a name, say); the expected status is then
                   minus its number (no core is dumped: its limit is 0).
                   Under trace or inject, the signal goes to the program,
                   not to strace.
  time_limit       optional: seconds after which the run is killed and the
                   case fails (for runs that could wait forever, such as on
                   a named pipe)
  file_size_limit  optional: the largest file the run may write, in bytes
                   (as ulimit -f sets it), so that a write fails once a file
                   reaches it; SIGXFSZ keeps its default action, as in a
                   shell, so the program itself must keep it from killing
  anything else    input files, copied into the work folder

Options of the runner: --bin the binary; --shim the library that the cases
with protected_symlinks preload where the kernel does not protect links
(tests/CMakeLists.txt passes both); --regen, below.

setup and check see $QUORVANE_E2E_TOOLS, the folder of this runner and its
helper scripts. A setup that exits with status 77 skips the case, with
what it printed as the reason (a file system without inode flags, say).
Inode flags that setup set with chattr (a case that needs chattr) are
cleared before the case's folder is removed.

The shared fixtures folder is reachable from the work folder as "fixtures/".
Everything in the work folder before the run (the inputs and what setup made)
must be there afterwards as it was: a file with the same bytes, owner and
mode unless it is one of expected/files, a link with the same target, a
folder still a folder.
A skipped case exits with status 77.
Run with --regen (or QUORVANE_REGEN=1) to rewrite expected/ from the actual
run once a change of output is intended.
"""
import argparse
import filecmp
import grp
import hashlib
import os
import pwd
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
NOT_INPUTS = {"args", "setup", "expected", "no_sbml_check", "stdout_to_file", "memory_limit", "unprivileged",
              "signal", "time_limit", "file_size_limit", "stdout_before", "stdout_after", "stdout_append",
              "stderr_to_full", "groups", "needs", "check", "stdout_to_null", "mount_namespace", "trace",
              "inject", "protected_symlinks"}
SKIPPED = 77
# Seconds a run may take (unless the case sets time_limit), and the trial
# runs before it: together with setup and check, well below the time limit
# that CTest sets on the case (tests/CMakeLists.txt), so that a run that
# hangs is reported here, killed, rather than by CTest.
DUREE_MAX = 30
ESSAI_MAX = 10
TIMING = re.compile(rb"Time \(ms\) = -?[0-9]+")
# The program's temporary files: ".quorvane-" and 6 random letters or digits.
TEMPORAIRE = re.compile(rb"\.quorvane-[A-Za-z0-9]{6}")
NOM_TEMPORAIRE = ".quorvane-XXXXXX"
# strace's messages kept out of the run's standard error, as -qq does, and
# the one about the path of -P too, which names the case's temporary folder.
STRACE_SILENCIEUX = "--quiet=attach,personality,exit,path-resolution"
# The kernel's protection of links in sticky world-writable folders.
LIENS_PROTEGES = "/proc/sys/fs/protected_symlinks"


def normalise_stderr(data):
    return TEMPORAIRE.sub(NOM_TEMPORAIRE.encode(), TIMING.sub(b"Time (ms) = N", data))


def read_args(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data:
        return []
    if data.endswith(b"\n"):
        data = data[:-1]
    return [a.decode("utf-8", "surrogateescape") for a in data.split(b"\n")]


def list_files(root):
    found = {}
    for folder, dirs, files in os.walk(root):
        for name in files:
            full = os.path.join(folder, name)
            found[os.path.relpath(full, root)] = full
    return found


def empreinte(chemin):
    h = hashlib.sha256()
    with open(chemin, "rb") as f:
        for bloc in iter(lambda: f.read(1 << 20), b""):
            h.update(bloc)
    return h.hexdigest()


def etat_dossier(racine):
    """What stands in the work folder: link targets, folders, file digests."""
    etat = {}
    for dossier, sous_dossiers, fichiers in os.walk(racine):
        for nom in sous_dossiers + fichiers:
            complet = os.path.join(dossier, nom)
            relatif = os.path.relpath(complet, racine)
            if relatif == "fixtures":
                continue
            mode = os.lstat(complet).st_mode
            if stat.S_ISLNK(mode):
                etat[relatif] = ("link", os.readlink(complet))
            elif stat.S_ISDIR(mode):
                etat[relatif] = ("folder",)
            elif stat.S_ISREG(mode):
                proprietaire = os.lstat(complet)
                etat[relatif] = ("file", empreinte(complet), proprietaire.st_uid, stat.S_IMODE(mode))
            else:
                etat[relatif] = ("other", stat.S_IFMT(mode))
        sous_dossiers[:] = [d for d in sous_dossiers
                            if os.path.relpath(os.path.join(dossier, d), racine) != "fixtures"]
    return etat


def nom_attendu(relatif, avant, sorties):
    """The name under which expected/files holds an output: a temporary file
    that the run left gets the name that stands for any (the first one of a
    folder: a second keeps its own and cannot be expected)."""
    dossier, nom = os.path.split(relatif)
    if relatif in avant or not TEMPORAIRE.fullmatch(os.fsencode(nom)):
        return relatif
    normalise = os.path.join(dossier, NOM_TEMPORAIRE)
    return relatif if normalise in sorties else normalise


def comparer_etats(avant, apres, racine):
    """The files the run created or rewrote, and what it broke of the rest."""
    sorties, fautes = {}, []
    for relatif, etat in sorted(apres.items()):
        if etat[0] == "file" and avant.get(relatif, ("file",))[0] == "file" and avant.get(relatif) != etat:
            sorties[nom_attendu(relatif, avant, sorties)] = os.path.join(racine, relatif)
    for relatif, etat in sorted(avant.items()):
        if relatif not in apres:
            fautes.append("%s %s was removed" % (etat[0], relatif))
        elif apres[relatif][0] != etat[0] or (etat[0] != "file" and apres[relatif] != etat):
            fautes.append("%s %s was replaced by %s" % (etat[0], relatif, " ".join(map(str, apres[relatif]))))
    return sorties, fautes


def lire_option(case, nom):
    chemin = os.path.join(case, nom)
    if not os.path.exists(chemin):
        return None
    with open(chemin) as f:
        return f.read().strip()


def programmes_absents(case):
    """The programs that the case needs and that are not installed here."""
    chemin = os.path.join(case, "needs")
    if not os.path.exists(chemin):
        return []
    with open(chemin) as f:
        noms = [ligne.strip() for ligne in f if ligne.strip()]
    return [nom for nom in noms if shutil.which(nom) is None]


def strace_du_run(case, base):
    """The strace command, up to the program, under which the run goes, or
    None when it goes under none (neither trace nor inject)."""
    trace = lire_option(case, "trace") is not None
    injections = read_args(os.path.join(case, "inject")) if lire_option(case, "inject") is not None else None
    if not trace and injections is None:
        return None
    commande = ["strace", "-f", STRACE_SILENCIEUX, "-o", os.path.join(base, "trace")]
    if trace:
        commande += ["-e", "trace=%file,%desc"]
        # strace makes only the calls that it traces fail: those that inject
        # names join the traced ones.
        for argument in injections or []:
            injection = re.match(r"(?:-e|--)?inject=([^:]*)", argument)
            if injection:
                commande += ["-e", "trace=" + injection.group(1)]
    return commande + (injections or [])


def lire_liens_proteges():
    """The kernel's setting, "0" where it cannot be read."""
    try:
        with open(LIENS_PROTEGES) as f:
            return f.read().strip()
    except OSError:
        return "0"


def preparer(case, base, work, binary, shim):
    """How to start the run: (executable, keyword arguments of Popen, the
    environment of setup, the variables that the run alone gets), or the
    reason why the case cannot run here."""
    reglages = []
    options = {}
    environnement = dict(os.environ)
    environnement["QUORVANE_E2E_TOOLS"] = HERE
    limite = lire_option(case, "memory_limit")
    if limite is not None:
        octets = int(limite) << 20
        reglages.append(lambda: resource.setrlimit(resource.RLIMIT_AS, (octets, octets)))
    taille = lire_option(case, "file_size_limit")
    if taille is not None:
        octets_fichier = int(taille)

        def limiter_fichiers():
            resource.setrlimit(resource.RLIMIT_FSIZE, (octets_fichier, octets_fichier))
            # The default action, which kills the process, as a shell under
            # ulimit -f leaves it (Python itself starts with it ignored).
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        reglages.append(limiter_fichiers)
    nom_signal = lire_option(case, "signal")
    if nom_signal is not None:
        # The signal's default action, whatever the runner's parent set.
        numero = getattr(signal, "SIG" + nom_signal)

        def signal_par_defaut():
            if numero not in (signal.SIGKILL, signal.SIGSTOP):  # which keep theirs whatever is set
                signal.signal(numero, signal.SIG_DFL)
            # A signal that dumps a core dumps none here.
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        reglages.append(signal_par_defaut)
    if lire_option(case, "unprivileged") is not None and os.geteuid() == 0:
        try:
            nobody = pwd.getpwnam("nobody")
        except KeyError:
            return "no user nobody here"
        # The binary and the folders, where nobody reaches them.
        copie = os.path.join(base, "quorvane")
        shutil.copy2(binary, copie)
        os.chmod(copie, 0o755)
        binary = copie
        for dossier in (base, work):
            os.chmod(dossier, 0o755)
        groupes = (lire_option(case, "groups") or "").split()
        absents = [nom for nom in groupes if nom not in {g.gr_name for g in grp.getgrall()}]
        if absents:
            return "no group %s here" % ", ".join(absents)
        options.update(user=nobody.pw_uid, group=nobody.pw_gid, extra_groups=groupes)
        environnement["QUORVANE_E2E_USER"] = "nobody"

    # The run's own variables, which neither setup nor check gets.
    variables = {}
    asan = [os.environ.get("ASAN_OPTIONS")]
    strace = strace_du_run(case, base)
    if strace is not None:
        # LeakSanitizer cannot work under a tracer: a sanitizer build leaves
        # leaks to the untraced cases.
        asan.append("detect_leaks=0")
    if lire_option(case, "protected_symlinks") is not None and lire_liens_proteges() != "1":
        if shim is None:
            return "the kernel does not protect links in sticky folders here (%s = %s), and no --shim " \
                   "library stands in for it" % (LIENS_PROTEGES, lire_liens_proteges())
        if "user" in options:
            copie = os.path.join(base, os.path.basename(shim))
            shutil.copy2(shim, copie)
            os.chmod(copie, 0o755)
            shim = copie
        variables["LD_PRELOAD"] = " ".join(filter(None, [shim, os.environ.get("LD_PRELOAD")]))
        # The sanitizers' runtime wants to be the first library loaded.
        asan.append("verify_asan_link_order=0")
    if len(asan) > 1:
        variables["ASAN_OPTIONS"] = ":".join(filter(None, asan))

    def avant_lancement():
        for reglage in reglages:
            reglage()

    options["preexec_fn"] = avant_lancement
    essai = subprocess.run(["quorvane", "-h"], executable=binary, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=ESSAI_MAX, env=dict(os.environ, **variables), **options)
    if essai.returncode != 0:
        return "the binary cannot run under these conditions (%s): %s" % (
            ", ".join(n for n in ("memory_limit", "unprivileged", "protected_symlinks")
                      if lire_option(case, n) is not None),
            essai.stderr.decode("utf-8", "replace").strip()[:200])
    if strace is not None:
        trace = os.path.join(base, "trace")
        with open(trace, "w"):
            pass
        os.chmod(trace, 0o666)
        if lire_option(case, "inject") is None:
            essai_strace, raison = ["--", "true"], "the run cannot be traced here"
        else:
            # A cd that succeeds anywhere fails only if strace made it fail.
            essai_strace = ["-e", "inject=chdir:error=ENOENT", "--", "bash", "-c", "! cd / 2>/dev/null"]
            raison = "strace cannot make the run's calls fail here"
        essai = subprocess.run(["strace", "-f", STRACE_SILENCIEUX, "-o", trace] + essai_strace,
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=ESSAI_MAX, **options)
        if essai.returncode != 0:
            return "%s: %s" % (raison, essai.stderr.decode("utf-8", "replace").strip()[:200]
                               or "a call that it had to make fail succeeded")
        environnement["QUORVANE_E2E_TRACE"] = trace
    return binary, options, environnement, variables


def programme(processus, sous_strace):
    """The process id of the program: the runner's child, or strace's under
    strace (None until strace has started it)."""
    if not sous_strace:
        return processus.pid
    try:
        with open("/proc/%d/task/%d/children" % (processus.pid, processus.pid)) as f:
            enfants = f.read().split()
    except OSError:
        return None
    return int(enfants[0]) if enfants else None


def tient_un_nouveau_fichier(pid, prefixe, avant):
    """Whether the process holds open a file under prefixe (the work folder
    and "/") that was not there before the run: a temporary file without a
    name shows as "WORK/#12345 (deleted)"."""
    try:
        descripteurs = os.listdir("/proc/%d/fd" % pid)
    except OSError:
        return False
    for descripteur in descripteurs:
        try:
            cible = os.readlink("/proc/%d/fd/%s" % (pid, descripteur))
        except OSError:
            continue  # closed meanwhile
        if cible.startswith(prefixe) and cible[len(prefixe):] not in avant:
            return True
    return False


def envoyer_signal(processus, work, avant, numero, sous_strace):
    """Sends the signal to the program once a new file stands in the work
    folder, or once the program holds one open."""
    prefixe = os.path.realpath(work) + "/"
    while processus.poll() is None:
        pid = programme(processus, sous_strace)
        if pid is not None and (any(nom not in avant and nom != "fixtures" for nom in os.listdir(work))
                                or tient_un_nouveau_fichier(pid, prefixe, avant)):
            if not sous_strace:
                processus.send_signal(numero)
                return
            try:
                os.kill(pid, numero)
            except ProcessLookupError:
                pass
            return
        time.sleep(0.0005)


def lire_octets(case, nom):
    chemin = os.path.join(case, nom)
    if not os.path.exists(chemin):
        return None
    with open(chemin, "rb") as f:
        return f.read()


def lancer(case, executable, options, variables, base, work, avant):
    """Runs the case: its status, standard output and standard error, or
    None when it had to be killed."""
    args = read_args(os.path.join(case, "args"))
    chemin_sortie = os.path.join(base, "stdout")
    avant_sortie = lire_octets(case, "stdout_before")
    apres_sortie = lire_octets(case, "stdout_after")
    ajout = lire_option(case, "stdout_append") is not None
    vers_fichier = ajout or avant_sortie is not None or apres_sortie is not None \
        or lire_option(case, "stdout_to_file") is not None
    with open(chemin_sortie, "wb") as sortie:
        sortie.write(avant_sortie if ajout and avant_sortie else b"")
    erreurs = open("/dev/full", "wb") if lire_option(case, "stderr_to_full") is not None else subprocess.PIPE
    commande = ["quorvane"] + args
    strace = strace_du_run(case, base)
    if strace is not None:
        # The run's variables reach the program alone, not strace.
        commande = strace + ["-E%s=%s" % variable for variable in variables.items()] \
            + ["--", executable] + args
        executable = shutil.which("strace")
    else:
        options = dict(options, env=dict(os.environ, **variables))
    vers_null = lire_option(case, "stdout_to_null") is not None
    # Unbuffered: what is written before and after goes through the open file
    # that the run shares, at its offset, as a shell's echo does.
    with open(chemin_sortie, "ab" if ajout else "wb", buffering=0) as sortie:
        if avant_sortie and not ajout:
            sortie.write(avant_sortie)
        processus = subprocess.Popen(
            commande, executable=executable, cwd=work, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL if vers_null else sortie if vers_fichier else subprocess.PIPE,
            stderr=erreurs, **options)
        if erreurs is not subprocess.PIPE:
            erreurs.close()
        nom_signal = lire_option(case, "signal")
        if nom_signal is not None:
            envoyer_signal(processus, work, avant, getattr(signal, "SIG" + nom_signal), strace is not None)
        limite_temps = lire_option(case, "time_limit")
        try:
            stdout, stderr = processus.communicate(
                timeout=float(limite_temps) if limite_temps is not None else DUREE_MAX)
        except subprocess.TimeoutExpired:
            processus.kill()
            processus.communicate()
            print("the run did not end within %s s: killed" % (limite_temps or DUREE_MAX))
            return None
        if apres_sortie:
            sortie.write(apres_sortie)
    if vers_null:
        stdout = b""
    elif stdout is None:
        with open(chemin_sortie, "rb") as f:
            stdout = f.read()
    return {"status": (str(processus.returncode) + "\n").encode(), "stdout": stdout,
            "stderr": normalise_stderr(stderr or b"")}


def regenerer(case, expected, actual, outputs, failures):
    """Rewrites expected/ from the run."""
    if failures:
        print("not regenerated, the run broke its inputs:\n" + "\n".join(failures))
        return 1
    if os.path.isdir(expected):
        shutil.rmtree(expected)
    os.makedirs(os.path.join(expected, "files"))
    for key, data in actual.items():
        with open(os.path.join(expected, key), "wb") as f:
            f.write(data)
    for rel, full in outputs.items():
        dst = os.path.join(expected, "files", rel)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copy2(full, dst)
    print("regenerated", os.path.basename(case))
    return 0


def comparer(case, expected, actual, outputs, avant):
    """What differs from expected/."""
    failures = []
    for key, data in actual.items():
        with open(os.path.join(expected, key), "rb") as f:
            want = f.read()
        if data != want:
            failures.append("%s differs:\n--- expected\n%s\n--- actual\n%s" % (
                key, want.decode("utf-8", "replace"), data.decode("utf-8", "replace")))
    want_files = list_files(os.path.join(expected, "files")) \
        if os.path.isdir(os.path.join(expected, "files")) else {}
    for rel in sorted(set(want_files) | set(outputs)):
        if rel not in outputs:
            failures.append("missing output file " + rel)
        elif rel not in want_files:
            failures.append(("input file %s was changed" if rel in avant else "unexpected output file %s") % rel)
        elif not filecmp.cmp(want_files[rel], outputs[rel], shallow=False):
            failures.append("output file %s differs (diff %s %s)" % (
                rel, want_files[rel], outputs[rel]))
            subprocess.run(["diff", want_files[rel], outputs[rel]])
    return failures


def dans_un_espace_de_montage(case):
    """For a case with mount_namespace: None where it already runs in a
    namespace of its own (or needs none), else the status of its run in one,
    or the reason why it cannot be."""
    if lire_option(case, "mount_namespace") is None or os.environ.get("QUORVANE_E2E_NAMESPACE") == "1":
        return None
    if os.geteuid() != 0:
        return "a mount namespace needs root here"
    unshare = ["unshare", "-m", "--propagation", "private"]
    if shutil.which("unshare") is None or subprocess.run(unshare + ["true"], capture_output=True).returncode != 0:
        return "no mount namespace can be made here"
    environnement = dict(os.environ, QUORVANE_E2E_NAMESPACE="1")
    return subprocess.run(unshare + ["--", sys.executable] + sys.argv, env=environnement).returncode


def defaire(case, base):
    """Undoes what setup made that the folder's removal cannot: the mounts
    under it (in a namespace of the case's own) and inode flags such as
    append-only or immutable."""
    if lire_option(case, "mount_namespace") is not None:
        with open("/proc/self/mountinfo") as f:
            points = [ligne.split()[4] for ligne in f]
        points = [re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), p) for p in points]
        for point in reversed(points):
            if point == base or point.startswith(base + "/"):
                subprocess.run(["umount", "-l", point], capture_output=True)
    if "chattr" in (lire_option(case, "needs") or "").split():
        subprocess.run(["chattr", "-R", "-f", "-a", "-i", base], capture_output=True)


def executer(case, base, binary, shim, regen):
    """Runs the case in the folder base; its status."""
    expected = os.path.join(case, "expected")
    work = os.path.join(base, "work")
    os.mkdir(work)
    for name in os.listdir(case):
        if name in NOT_INPUTS:
            continue
        src, dst = os.path.join(case, name), os.path.join(work, name)
        if os.path.isdir(src):
            shutil.copytree(src, dst)
        else:
            shutil.copy2(src, dst)
    os.symlink(FIXTURES, os.path.join(work, "fixtures"))
    lancement = preparer(case, base, work, binary, shim)
    if isinstance(lancement, str):
        print("skipped %s: %s" % (os.path.basename(case), lancement))
        return SKIPPED
    executable, options, environnement, variables = lancement
    if os.path.exists(os.path.join(case, "setup")):
        preparation = subprocess.run(["bash", os.path.join(case, "setup")], cwd=work, env=environnement,
                                     capture_output=True, text=True)
        if preparation.returncode == SKIPPED:
            print("skipped %s: %s" % (os.path.basename(case), preparation.stdout.strip() or "setup says so"))
            return SKIPPED
        if preparation.returncode != 0:
            print("setup fails (status %d):\n%s%s" % (preparation.returncode, preparation.stdout,
                                                      preparation.stderr))
            return 1
    avant = etat_dossier(work)

    actual = lancer(case, executable, options, variables, base, work, avant)
    if actual is None:
        return 1
    outputs, failures = comparer_etats(avant, etat_dossier(work), work)
    if os.path.exists(os.path.join(case, "check")):
        verification = subprocess.run(["bash", os.path.join(case, "check")], cwd=work, env=environnement,
                                      capture_output=True, text=True)
        if verification.returncode != 0:
            failures.append("check fails:\n" + verification.stdout + verification.stderr)

    if regen:
        return regenerer(case, expected, actual, outputs, failures)
    failures += comparer(case, expected, actual, outputs, avant)
    if failures:
        print("\n".join(failures))
        return 1
    print("ok", os.path.basename(case))
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--shim", help="the library that stands in for the kernel's protection of links "
                                       "in sticky folders where it is off (see protected_symlinks)")
    parser.add_argument("--regen", action="store_true")
    parser.add_argument("case")
    opts = parser.parse_args()
    regen = opts.regen or os.environ.get("QUORVANE_REGEN") == "1"
    case = os.path.abspath(opts.case)
    binary = os.path.abspath(opts.bin)
    shim = os.path.abspath(opts.shim) if opts.shim else None
    absents = programmes_absents(case)
    if absents:
        print("skipped %s: it needs %s, not installed here" % (os.path.basename(case), ", ".join(absents)))
        return SKIPPED
    espace = dans_un_espace_de_montage(case)
    if isinstance(espace, str):
        print("skipped %s: %s" % (os.path.basename(case), espace))
        return SKIPPED
    if espace is not None:
        return espace

    with tempfile.TemporaryDirectory(prefix="quorvane-e2e-") as base:
        try:
            return executer(case, base, binary, shim, regen)
        finally:
            defaire(case, base)


if __name__ == "__main__":
    sys.exit(main())
