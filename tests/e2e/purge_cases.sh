# The purge under Wine (the sample's sequence purges the SDK folder): what
# it must never delete. Sourced by cases.sh after sample_cases.sh.
# shellcheck shell=bash
# shellcheck disable=SC2317  # the case functions are called by name

# An installation folder that holds a link to an outside folder and a link to
# an outside file, each bearing names of the sample's files: the files behind
# the links and the links themselves stay; the installation is complete.
case_purge_links() {
  local sdk dll host outside
  sdk=$(default_sdk_folder) dll=$(default_dll_folder)
  sample_reset || return 1
  outside="$E2E_DIR/outside"
  rm -rf "$outside"
  mkdir -p "$outside/folder" || return 1
  printf 'outside\n' >"$outside/folder/KESTORLS.TXT"
  printf 'outside, deeper\n' >"$outside/folder/kesto.css"
  printf 'behind the link\n' >"$outside/target.txt"
  host=$(host_path "$sdk")
  mkdir -p "$host/old" || return 1
  ln -s "$outside/folder" "$host/old/folder-link"
  ln -s "$outside/target.txt" "$host/old/kesto.css"
  sample_start || return 1
  run_default_pages "$sdk" "$dll" existing || return 1
  run_to_end with-sdk || return 1
  check_default_result "$sdk" "$dll" 1 || return 1
  [ "$(cat "$outside/folder/KESTORLS.TXT" 2>&1)" = outside ] &&
    [ "$(cat "$outside/folder/kesto.css" 2>&1)" = 'outside, deeper' ] ||
    { e2e_fail "a file in the folder behind the link was deleted"; return 1; }
  [ "$(cat "$outside/target.txt" 2>&1)" = 'behind the link' ] ||
    { e2e_fail "the file behind the link was deleted"; return 1; }
  [ -L "$host/old/folder-link" ] && [ -L "$host/old/kesto.css" ] ||
    { e2e_fail "a link was deleted"; return 1; }
}

# The sample with one more file that repeats a name of the purged folder
# (doc/old/kesto.css beside doc/kesto.css): both are installed.
case_purge_repeated_names() {
  local sdk dll tree mkdist
  sdk=$(default_sdk_folder) dll=$(default_dll_folder)
  mkdist="$(dirname "$fixture_tool")/mkdist"
  tree="$E2E_DIR/repeated"
  rm -rf "$tree"
  mkdir -p "$tree" && cp -a "$E2E_SAMPLE/sdk" "$E2E_SAMPLE/dll" "$tree/" || return 1
  mkdir -p "$tree/sdk/doc/old" && printf 'the same name, another file\n' >"$tree/sdk/doc/old/kesto.css"
  touch -d @1683223344 "$tree/sdk/doc/old/kesto.css"  # whole seconds, as the installer keeps them
  # The sample's own header texts (samples/kesto-sdk/build.sh), so that every
  # page reads as in the other cases.
  "$mkdist" build -q -o "$tree/setup64.exe" --stub "$stub" --product KESTO --version V3.8 \
    --platform "for Windows NT/2000/XP/Vista/7/8/10 (32-Bit)" --board "SORVI(R)" --build-time 1683223344 \
    --folder 0="$tree/sdk" --folder 1="$tree/dll" --manifest "$E2E_SAMPLE/manifest.txt" ||
    { e2e_fail "mkdist could not pack the tree"; return 1; }
  sample_reset || return 1
  fact admin >/dev/null || return 1
  e2e_run_stub "$tree/setup64.exe" || return 1
  run_default_pages "$sdk" "$dll" || return 1
  run_to_end with-sdk || return 1
  check_tree "$(host_path "$sdk")" "$tree/sdk" install.ini || return 1
  check_dll_installed "$dll" || return 1
  check_group "$sdk" || return 1
  check_record "$sdk" 1
}
