#!/usr/bin/env bash
# Runs scripts/install-deps.sh as on a fresh, a half-provisioned and a provisioned machine.
# Stand-ins for dpkg-query, apt-get, sudo and id come first on PATH:
# - dpkg-query answers as the real one does: a status line for each installed name, and
#   for any other name "dpkg-query: no packages found matching NAME" on stderr and exit 1;
# - apt-get records its calls and marks what it installs as installed, or fails with the
#   package manager's own kind of message when told to;
# - sudo resets the environment as the real one does, and id says who runs the script.
#   install_deps_test.sh <source root>
set -uo pipefail
root=$1
script=$root/scripts/install-deps.sh
failures=0
fail() { echo "FAIL [$case_name]: $*"; failures=$((failures + 1)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/ts770-install-deps-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir -p "$bin"

cat >"$bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
# -W [-f FORMAT | --showformat=FORMAT] NAME...: the installed names of $STATE/installed.
format='${binary:Package}\t${Version}\n'
names=()
while [ $# -gt 0 ]; do
  case $1 in
    -W | --show) ;;
    -f) format=$2; shift ;;
    -f=*) format=${1#-f=} ;;  # as the scripts write it
    -f*) format=${1#-f} ;;
    --showformat=*) format=${1#--showformat=} ;;
    -*) echo "dpkg-query stand-in: unexpected option $1" >&2; exit 2 ;;
    *) names+=("$1") ;;
  esac
  shift
done
declare -A installed=()
while read -r name; do [ -n "$name" ] && installed[$name]=1; done <"$STATE/installed"
rc=0
for name in "${names[@]}"; do
  if [ -n "${installed[$name]:-}" ]; then
    line=${format//'${Package}'/$name}
    line=${line//'${binary:Package}'/$name}
    line=${line//'${Status}'/install ok installed}
    line=${line//'${db:Status-Abbrev}'/ii }
    line=${line//'${Version}'/1.0-1}
    printf '%b' "$line"
  else
    echo "dpkg-query: no packages found matching $name" >&2
    rc=1
  fi
done
exit $rc
EOF

cat >"$bin/apt-get" <<'EOF'
#!/usr/bin/env bash
# Records "DEBIAN_FRONTEND=<value> apt-get ARGS"; fails the command named in $STATE/fail.
echo "DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} apt-get $*" >>"$STATE/calls"
if [ -f "$STATE/fail" ] && [ "$1" == "$(cat "$STATE/fail")" ]; then
  echo "Reading package lists..."
  echo "E: Unable to locate package stand-in-failure" >&2
  exit 100
fi
if [ "$1" == install ]; then
  for arg in "${@:2}"; do
    [[ $arg == -* ]] || echo "$arg" >>"$STATE/installed"
  done
fi
EOF

cat >"$bin/sudo" <<'EOF'
#!/usr/bin/env bash
# As sudo's env_reset: the command gets a fresh environment.
echo "sudo $*" >>"$STATE/calls"
exec env -i PATH="$PATH" STATE="$STATE" "$@"
EOF

cat >"$bin/id" <<'EOF'
#!/usr/bin/env bash
if [ "$1" == -u ]; then cat "$STATE/uid"; else exec /usr/bin/id "$@"; fi
EOF
chmod +x "$bin"/*

# The package list, as the script names it.
mapfile -t packages < <(sed -n '/^packages=(/,/^)/p' "$script" | sed '1d;$d' | tr ' ' '\n' | grep -v '^$')
[ "${#packages[@]}" -gt 10 ] || { echo "FAIL: no package list found in $script"; exit 1; }
half=$((${#packages[@]} / 2))

# run_case <name> <uid> <failing apt-get command or ""> <installed names...>
# Runs the script; its output, status and the package manager's calls are left in
# $out, $rc and $calls.
run_case() {
  case_name=$1
  export STATE=$work/$1
  mkdir -p "$STATE"
  echo "$2" >"$STATE/uid"
  [ -n "$3" ] && echo "$3" >"$STATE/fail"
  shift 3
  printf '%s\n' "$@" >"$STATE/installed"
  : >"$STATE/calls"
  rc=0
  out=$(PATH="$bin:$PATH" timeout 60 bash "$script" 2>&1) || rc=$?
  calls=$(cat "$STATE/calls")
}

# expect_install <names...>: one update, then one install of exactly these names, both
# non-interactive (through sudo too), and the names said on the output.
expect_install() {
  [ "$rc" -eq 0 ] || fail "exit status $rc, output: [$out]"
  local apt_calls
  apt_calls=$(grep '^DEBIAN_FRONTEND=' <<<"$calls")
  local expected="DEBIAN_FRONTEND=noninteractive apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $*"
  [ "$apt_calls" == "$expected" ] || fail "apt-get calls: [$apt_calls], expected [$expected]"
  [[ $out == *"$*"* ]] || fail "the output does not name what it installs: [$out]"
  # A second start finds everything in place.
  : >"$STATE/calls"
  local again
  again=$(PATH="$bin:$PATH" timeout 60 bash "$script" 2>&1) || fail "second start: [$again]"
  [ -s "$STATE/calls" ] && fail "second start called the package manager: $(cat "$STATE/calls")"
}

run_case none-installed 0 ""
expect_install "${packages[@]}"
grep -q '^sudo' <<<"$calls" && fail "root needs no sudo: [$calls]"

run_case some-installed 0 "" "${packages[@]:0:half}"
expect_install "${packages[@]:half}"

run_case as-user-through-sudo 1000 "" "${packages[@]:0:half}"
expect_install "${packages[@]:half}"
[ "$(grep -c '^sudo' <<<"$calls")" -eq 2 ] || fail "apt-get not run through sudo: [$calls]"

run_case all-installed 0 "" "${packages[@]}"
[ "$rc" -eq 0 ] || fail "exit status $rc, output: [$out]"
[ -z "$calls" ] || fail "called the package manager: [$calls]"
[ -n "$out" ] || fail "says nothing"

for command in update install; do
  run_case "apt-get-$command-fails" 0 "$command" "${packages[@]:0:half}"
  [ "$rc" -ne 0 ] || fail "exit status 0 although apt-get $command failed: [$out]"
  [[ $out == *"E: Unable to locate package stand-in-failure"* ]] ||
    fail "apt-get's message is not shown: [$out]"
  [[ $out == *"apt-get $command"*failed* ]] || fail "does not say what failed: [$out]"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "install-deps checks passed"
