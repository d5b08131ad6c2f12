# Shared by the terminal measurements (sourced, not run): the built program in
# a private tmux server at 80x25, as the terminal tests run it.
#   tl_start PROGRAM     start it (work dir $TL_DIR/work); sets TL_PID
#   tl_wait_text TEXT    wait (bounded) until TEXT is on the screen
#   tl_key KEY           send one key (tmux's name) and wait until it is read
#   tl_settle            wait until the program has read nothing for a while
#   tl_stop              kill the server, remove everything
set -u

tl_fail() { echo "FAIL: $*"; tl_stop; exit 1; }

tl_tmux() { env -u TMUX TMUX_TMPDIR="$TL_DIR" tmux -L tl "$@"; }

tl_start() {
  TL_DIR=$(mktemp -d /tmp/est-bench-XXXXXX)
  mkdir "$TL_DIR/work"
  local prog
  prog=$(readlink -f "$1")
  cat > "$TL_DIR/run.sh" <<RUN
cd '$TL_DIR/work' || exit 1
export TERM=tmux-256color LC_ALL=C.UTF-8
echo \$\$ > '$TL_DIR/shpid'
exec 2>'$TL_DIR/stderr'
'$prog'
echo \$? > '$TL_DIR/rc'
exec sleep 1000
RUN
  printf 'set -g status off\nset -s escape-time 0\n' > "$TL_DIR/tmux.conf"
  tl_tmux -f "$TL_DIR/tmux.conf" new-session -d -s t -x 80 -y 25 "/bin/sh '$TL_DIR/run.sh'"
  tl_tmux set -g window-size manual
  TL_PID=
  local shpid p
  for _ in $(seq 300); do
    shpid=$(cat "$TL_DIR/shpid" 2>/dev/null || true)
    if [ -n "$shpid" ]; then
      for p in /proc/[0-9]*; do
        [ "$(awk '{print $4}' "$p/stat" 2>/dev/null)" = "$shpid" ] || continue
        [ "$(readlink "$p/exe" 2>/dev/null)" = "$prog" ] && TL_PID=${p#/proc/}
      done
    fi
    [ -n "$TL_PID" ] && return 0
    sleep 0.01
  done
  tl_fail "the program did not start"
}

tl_screen() { tl_tmux capture-pane -p -t t; }

tl_wait_text() {
  for _ in $(seq 250); do
    tl_screen | grep -qF -- "$1" && return 0
    sleep 0.02
  done
  tl_fail "\"$1\" never appeared; the screen was:"$'\n'"$(tl_screen)"
}

tl_reads() { awk '/^syscr:/ {print $2}' "/proc/$TL_PID/io" 2>/dev/null || echo -1; }

tl_settle() {
  local last now quiet=0
  last=$(tl_reads)
  for _ in $(seq 100); do
    sleep 0.03
    now=$(tl_reads)
    if [ "$now" = "$last" ]; then quiet=$((quiet + 1)); else quiet=0; fi
    last=$now
    [ $quiet -ge 3 ] && return 0
  done
  return 0
}

tl_key() {
  local before
  before=$(tl_reads)
  tl_tmux send-keys -t t "$1"
  for _ in $(seq 300); do
    [ "$(tl_reads)" != "$before" ] && break
    sleep 0.01
  done
  tl_settle
}

# To the main form: the title screen, then any key.
tl_main_form() {
  tl_wait_text "< Press any key to continue >"
  tl_key Space
  for _ in $(seq 250); do
    tl_screen | grep -qF "< Press any key to continue >" || break
    sleep 0.02
  done
  tl_settle
}

tl_stop() {
  [ -n "${TL_DIR:-}" ] || return 0
  tl_tmux kill-server 2>/dev/null || true
  rm -rf "$TL_DIR"
  TL_DIR=
}

tl_require() {
  if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed"
    exit 0
  fi
  if [ ! -x "$1" ]; then
    echo "SKIP: $1 is not built"
    exit 0
  fi
}
