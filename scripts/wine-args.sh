# Sourced by the scripts that start a Windows program with a user's arguments.
#
# ts770_wine_args <folder> ARG...: prints each argument on a line of its own (NUL-free,
# no newlines in arguments), with every Linux path turned into the path the program sees
# under Wine (drive Z: is the root of the Linux file system, with backslashes). A path
# is an argument that names an existing file or folder (relative to <folder>) or holds
# a slash; options (-x, /x) and Windows paths (C:\..., \\server) stay as they are.
ts770_wine_args() {
  local folder=$1 arg full
  shift
  for arg in "$@"; do
    if [[ $arg == -* || $arg =~ ^[A-Za-z]:[\\/] || $arg == \\* || $arg =~ ^/[A-Za-z?]$ ]]; then
      printf '%s\n' "$arg"
      continue
    fi
    if [[ -e $folder/$arg || $arg == */* ]]; then
      if [[ $arg == /* ]]; then full=$arg; else full=$folder/$arg; fi
      full=$(realpath -m -- "$full")
      printf 'Z:%s\n' "${full//\//\\}"
    else
      printf '%s\n' "$arg"
    fi
  done
}
