#!/usr/bin/env bash
# scripts/release, run as a maintainer would, twice: the same commit gives the same bytes (the
# second time with the sample disc's and the programs' file times moved and another umask);
# each archive holds what the README says and nothing else, with fixed owners, modes and dates;
# SHA256SUMS catches a damaged archive; the reference is HTML with its tables and anchors. Then
# the faults: a work tree with changes is refused, a missing build is named with the command
# that makes it, and a release that fails half-way leaves the dist/ before it as it was.
#   test_release.sh OUT_DIR   (the release is left in OUT_DIR/dist for the first-hour tests)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$(mkdir -p "${1:?usage: test_release.sh OUT_DIR}" && cd "$1" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$root"
[ -z "$(git status --porcelain)" ] ||
  fail "the work tree has changes; the release test needs a commit (git status)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^project(DravixCD VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
commit=$(git rev-parse --short=12 HEAD)
epoch=$(git log -1 --format=%ct HEAD)
name=dravixcd-$version
WIN=${WINDOWS_BUILD_DIR:-build-windows}
PORT=${PORTABLE_BUILD_DIR:-build-portable}
export WINDOWS_BUILD_DIR=$WIN PORTABLE_BUILD_DIR=$PORT

# ---- twice, the same bytes ------------------------------------------------------------------
rm -rf "$out/dist"
DIST_DIR=$out/dist scripts/release
touch examples/sample-disc/Menu/CDIndex.inf "$PORT/dravixcd" "$WIN/dravixcd.exe"
(umask 077 && DIST_DIR=$work/again scripts/release 2>/dev/null)
files=("$name-linux-x86_64.tar.xz" "$name-source.tar.xz" "$name-windows-x86_64.zip" SHA256SUMS)
[ "$(cd "$out/dist" && ls | sort)" = "$(printf '%s\n' "${files[@]}" | sort)" ] ||
  fail "dist/ holds: $(ls "$out/dist" | tr '\n' ' ')"
for f in "${files[@]}"; do
  cmp "$out/dist/$f" "$work/again/$f" || fail "$f differs between two releases of one commit"
done
[ -z "$(git status --porcelain)" ] || fail "the release changed the work tree: $(git status --short)"
echo "== two releases of $commit: the same bytes ($(cd "$out/dist" && sha256sum "${files[@]:0:3}" | cut -c1-16 | tr '\n' ' '))"

# ---- what each archive holds -------------------------------------------------------------------
# Listed as mode, owner, date, name; the sample disc as git holds it.
python3 - "$out/dist" "$name" "$epoch" "$root" <<'PY' || exit 1
import os, subprocess, sys, tarfile, time, zipfile
dist, name, epoch, root = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
def fail(msg):
    sys.exit(f"FAIL: {msg}")
def tracked(*where):
    out = subprocess.run(["git", "-C", root, "ls-files", "-z", *where], check=True,
                         capture_output=True, text=True).stdout
    return [p for p in out.split("\0") if p]
disc = tracked("examples/sample-disc")
disc_files = {p[len("examples/"):] for p in disc}
disc_dirs = {os.path.dirname(p) for p in disc_files} | {"sample-disc"}
for d in list(disc_dirs):
    while d:
        disc_dirs.add(d)
        d = os.path.dirname(d)
def expect(top, programs, texts):
    files = {f"{top}/{p}" for p in programs + texts + ["authoring.html"]}
    files |= {f"{top}/{p}" for p in disc_files}
    dirs = {f"{top}/{d}" for d in disc_dirs} | {top}
    return files, dirs, {f"{top}/{p}" for p in programs}

# The zip: dravixcd-check.exe, dravixcd.exe and the Linux menu, the texts as .txt.
top = f"{name}-windows-x86_64"
files, dirs, programs = expect(top, ["dravixcd-check.exe", "dravixcd.exe", "dravixcd"],
                               ["README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"])
z = zipfile.ZipFile(os.path.join(dist, f"{top}.zip"))
if z.testzip() is not None:
    fail("the zip's CRC check failed")
got_files = {i.filename for i in z.infolist() if not i.is_dir()}
got_dirs = {i.filename.rstrip("/") for i in z.infolist() if i.is_dir()}
if got_files != files or got_dirs != dirs:
    fail(f"the zip holds {sorted(got_files ^ files)} {sorted(got_dirs ^ dirs)} other than expected")
names = [i.filename for i in z.infolist()]
if names != sorted(names):
    fail("the zip's entries are not in name order")
# The commit's time, UTC, in the two-second steps a zip keeps.
when = max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))
when = when[:5] + (when[5] // 2 * 2,)
for i in z.infolist():
    mode = (i.external_attr >> 16) & 0o777
    want = 0o755 if i.is_dir() or i.filename in programs else 0o644
    if mode != want or i.date_time != when:
        fail(f"zip: {i.filename}: mode {oct(mode)}, date {i.date_time}; want {oct(want)}, {when}")
print(f"zip: {len(got_files)} files in {len(got_dirs)} folders, modes and dates fixed")

for kind, programs_, texts in (("linux-x86_64", ["dravixcd-check", "dravixcd", "dravixcd.exe"],
                                 ["README", "LICENSE", "THIRD-PARTY-NOTICES"]),):
    top = f"{name}-{kind}"
    files, dirs, programs = expect(top, programs_, texts)
    t = tarfile.open(os.path.join(dist, f"{top}.tar.xz"))
    members = t.getmembers()
    got_files = {m.name for m in members if m.isfile()}
    got_dirs = {m.name for m in members if m.isdir()}
    others = [m.name for m in members if not (m.isfile() or m.isdir())]
    if got_files != files or got_dirs != dirs or others:
        fail(f"the tar holds {sorted(got_files ^ files)} {sorted(got_dirs ^ dirs)} {others} other than expected")
    if [m.name for m in members] != sorted(m.name for m in members):
        fail("the tar's entries are not in name order")
    for m in members:
        want = 0o755 if m.isdir() or m.name in programs else 0o644
        if (m.mode, m.uid, m.gid, m.uname, m.gname, m.mtime) != (want, 0, 0, "", "", epoch):
            fail(f"tar: {m.name}: mode {oct(m.mode)} owner {m.uid}/{m.gid} {m.uname!r} mtime {m.mtime}")
    print(f"tar: {len(got_files)} files in {len(got_dirs)} folders, owners, modes and dates fixed")

# The source: the commit's tree, every tracked file, with the commit written in.
commit_files = {f"{name}/{p}" for p in tracked()}
t = tarfile.open(os.path.join(dist, f"{name}-source.tar.xz"))
got = {m.name for m in t.getmembers() if not m.isdir()}
if got != commit_files:
    fail(f"the source archive differs from the commit's files: {sorted(got ^ commit_files)[:10]}")
head = subprocess.run(["git", "-C", root, "rev-parse", "HEAD"], check=True, capture_output=True,
                      text=True).stdout.strip()
written = t.extractfile(f"{name}/cmake/commit.txt").read().decode().strip()
if written != head:
    fail(f"the source archive's cmake/commit.txt says {written!r}, not {head}")
print(f"source: the {len(got)} files of the commit, cmake/commit.txt {written[:12]}")
PY

# The programs are the builds', unchanged.
mkdir "$work/linux" "$work/windows"
tar -C "$work/linux" -xJf "$out/dist/$name-linux-x86_64.tar.xz"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
  "$out/dist/$name-windows-x86_64.zip" "$work/windows"
L=$work/linux/$name-linux-x86_64 W=$work/windows/$name-windows-x86_64
for pair in "$L/dravixcd:$PORT/dravixcd" "$L/dravixcd-check:$PORT/dravixcd-check" \
  "$L/dravixcd.exe:$WIN/dravixcd.exe" "$W/dravixcd.exe:$WIN/dravixcd.exe" \
  "$W/dravixcd-check.exe:$WIN/dravixcd-check.exe" "$W/dravixcd:$PORT/dravixcd"; do
  cmp "${pair%%:*}" "${pair#*:}" || fail "${pair%%:*} is not ${pair#*:}"
done
[ "$("$L/dravixcd-check" --version)" = "dravixcd-check $version (commit $commit)" ] ||
  fail "the archive's tool says: $("$L/dravixcd-check" --version)"
cmp "$L/THIRD-PARTY-NOTICES" "$W/THIRD-PARTY-NOTICES.txt" || fail "the two archives' notices differ"
cmp "$L/LICENSE" LICENSE || fail "the archive's LICENSE is not the project's"
"$root/scripts/notices" --check "$L/THIRD-PARTY-NOTICES" "$WIN/dravixcd.exe" "$WIN/dravixcd-check.exe" \
  "$PORT/dravixcd-check" "$PORT/dravixcd.program=$PORT/dravixcd-program.map=dravixcd" \
  "$PORT/dravixcd-launcher=$PORT/dravixcd-launcher.map=dravixcd"
grep -q "^DravixCD $version, commit $commit\$" "$L/README" || fail "the README names another version"
grep -q "dravixcd-check.exe --image disc.iso sample-disc" "$W/README.txt" || fail "README.txt: no first disc"

# The reference: every table, every example still there, and each link to a heading resolves.
python3 - "$L/authoring.html" "$root/docs/authoring.md" <<'PY' || exit 1
import re, sys
page, md = open(sys.argv[1]).read(), open(sys.argv[2]).read()
def fail(msg):
    sys.exit(f"FAIL: authoring.html: {msg}")
tables = len(re.findall(r"^\|[-| :]+\|\s*$", md, re.M))
if page.count("<table>") != tables or tables == 0:
    fail(f"{page.count('<table>')} tables, the Markdown has {tables}")
blocks = len(re.findall(r"^```\w", md, re.M))
if len(re.findall(r"<pre><code class=\"language-", page)) != blocks:
    fail(f"the examples: {blocks} in the Markdown, another number in the page")
ids = set(re.findall(r' id="([^"]+)"', page))
for target in re.findall(r'href="#([^"]+)"', page):
    if target not in ids:
        fail(f"the link to #{target} leads nowhere")
# The README's own link into the reference, as it is written there.
for target in re.findall(r"authoring\.md#([\w-]+)", open(sys.argv[2].replace("docs/authoring.md", "README.md")).read()):
    if target not in ids:
        fail(f"no heading #{target}, which README.md links to")
if '<meta charset="utf-8">' not in page or "Čitanka" not in page:
    fail("not UTF-8, or the letters are lost")
print(f"authoring.html: {tables} tables, {blocks} examples, {len(ids)} headings with anchors")
PY

# ---- SHA256SUMS ---------------------------------------------------------------------------------
(cd "$out/dist" && sha256sum -c --quiet SHA256SUMS) || fail "sha256sum -c fails on the release itself"
cp -r "$out/dist" "$work/damaged"
python3 - "$work/damaged/$name-windows-x86_64.zip" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
data[len(data) // 2] ^= 0x01
open(path, "wb").write(data)
PY
if (cd "$work/damaged" && sha256sum -c --quiet SHA256SUMS >"$work/sums.out" 2>&1); then
  fail "sha256sum -c passed an archive with one bit changed"
fi
grep -q "$name-windows-x86_64.zip: FAILED" "$work/sums.out" || fail "sha256sum -c: $(cat "$work/sums.out")"
echo "== SHA256SUMS: the release passes, one bit changed fails"

# ---- faults ------------------------------------------------------------------------------------
# A clone of this commit, to change without touching this tree; it uses this tree's builds.
git clone -q --no-hardlinks "$root" "$work/clone"
abs_win=$(cd "$WIN" && pwd) abs_port=$(cd "$PORT" && pwd)
echo "// a change" >>"$work/clone/app/main.cpp"
status=0
(cd "$work/clone" && DRAVIX_RELEASE_NO_BUILD=1 WINDOWS_BUILD_DIR=$abs_win PORTABLE_BUILD_DIR=$abs_port \
  DIST_DIR=$work/clone-dist scripts/release) >"$work/dirty.out" 2>&1 || status=$?
[ "$status" != 0 ] && grep -q "the work tree has changes" "$work/dirty.out" ||
  fail "a changed work tree: status $status: $(tail -3 "$work/dirty.out")"
[ ! -e "$work/clone-dist" ] || fail "a changed work tree still wrote dist/"
git -C "$work/clone" checkout -q app/main.cpp
status=0
(cd "$work/clone" && DRAVIX_RELEASE_NO_BUILD=1 WINDOWS_BUILD_DIR=$work/nowhere PORTABLE_BUILD_DIR=$abs_port \
  DIST_DIR=$work/clone-dist scripts/release) >"$work/missing.out" 2>&1 || status=$?
[ "$status" != 0 ] && grep -q "no $work/nowhere/dravixcd.exe: make it with scripts/build-windows" "$work/missing.out" ||
  fail "a missing build: status $status: $(tail -3 "$work/missing.out")"
echo "== a changed work tree is refused; a missing build is named with its command"

# Half-way: the Markdown converter fails after the notices are written. The dist/ there before
# stays as it was, and nothing of the new one is left.
mkdir "$work/bin"
printf '#!/bin/sh\necho "cmark-gfm: broken" >&2\nexit 1\n' >"$work/bin/cmark-gfm"
chmod 755 "$work/bin/cmark-gfm"
cp -r "$out/dist" "$work/kept"
status=0
PATH=$work/bin:$PATH DRAVIX_RELEASE_NO_BUILD=1 DIST_DIR=$work/kept scripts/release >"$work/half.out" 2>&1 || status=$?
[ "$status" != 0 ] || fail "a release whose converter failed succeeded"
for f in "${files[@]}"; do cmp "$work/kept/$f" "$out/dist/$f" || fail "the failed release changed dist/$f"; done
leftovers=$(cd "$work" && ls -A | grep '^\.release-\|\.old$' || true)
[ -z "$leftovers" ] || fail "the failed release left $leftovers"
echo "== a release that fails half-way leaves dist/ as it was"
echo "ok: the release of $commit"
