# Sourced by the scripts that start a Windows program with a user's arguments.
#
# ts770_wine_args <folder> ARG...: prints each argument on a line of its own (NUL-free,
# no newlines in arguments), with every Linux path turned into the path the program sees
# under Wine (drive Z: is the root of the Linux file system, with backslashes). Every
# argument but an option (-x, /x) or a Windows path (C:\..., \\server) is a Linux path
# relative to <folder>, found or not: the program takes no other argument, and a name
# it cannot find is then reported in the folder the user meant, not in ours.
ts770_wine_args() {
  local folder=$1 arg full
  shift
  for arg in "$@"; do
    if [[ $arg == -* || $arg =~ ^[A-Za-z]:[\\/] || $arg == \\* || $arg =~ ^/[A-Za-z?]$ ]]; then
      printf '%s\n' "$arg"
      continue
    fi
    if [[ $arg == /* ]]; then full=$arg; else full=$folder/$arg; fi
    full=$(realpath -m -- "$full")
    printf 'Z:%s\n' "${full//\//\\}"
  done
}
