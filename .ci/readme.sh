# Sourced by the CI scripts, which run the README's own commands rather than copies of them.
# readme_block <section> <language> [<n>]: the n-th (default: first) code block in that
# language (```sh, ```make, ...) of the README section "## <section>". Fails when there is none.
readme_block() {
  local section=$1 language=$2 n=${3:-1} readme
  readme=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/README.md
  local block
  block=$(awk -v section="## $section" -v fence="\`\`\`$language" -v want="$n" '
    /^## / { inside = ($0 == section) }
    !inside { next }
    open && /^```/ { open = 0; if (count == want) exit; next }
    open { if (count == want) print; next }
    $0 == fence { open = 1; count++ }
  ' "$readme")
  if [[ -z $block ]]; then
    echo "README.md has no code block $n in $language in section \"$section\"" >&2
    return 1
  fi
  printf '%s\n' "$block"
}
