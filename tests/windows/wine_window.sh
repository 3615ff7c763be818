# What a Windows window needs under Wine here, for the tests and the bench alike; sourced.
#   wine_window_display WORK   Xvfb on a display number nobody uses (it writes the number when
#                              it is ready): DISPLAY exported, the server's pid in
#                              WINE_WINDOW_XVFB, its log in WORK/xvfb.log
#   wine_window_prefix         $WINEPREFIX (made when missing) with SimSun, 宋体 and the dialogs'
#                              faces mapped to WenQuanYi Zen Hei, so that Chinese texts show,
#                              and Wine placing its windows itself, as no window manager runs
#   wine_window_stop           the display ended (for the caller's EXIT trap)
# Wine reads its arguments (the Chinese face name among them) in the locale's encoding.
export LC_ALL=C.UTF-8

wine_window_display() {
  local work=$1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  WINE_WINDOW_XVFB=$!
  for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$(head -n 1 "$work/display")"
}

wine_window_prefix() {
  [ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1
  local substitutes='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
  for face in SimSun 宋体 "MS Shell Dlg" "MS Shell Dlg 2"; do
    wine reg add "$substitutes" /v "$face" /t REG_SZ /d "WenQuanYi Zen Hei" /f >/dev/null 2>&1
  done
  # Rather than waiting at each hide for a manager that never answers.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -w
}

wine_window_stop() {
  [ -n "${WINE_WINDOW_XVFB:-}" ] || return 0
  kill "$WINE_WINDOW_XVFB" 2>/dev/null || true
  wait "$WINE_WINDOW_XVFB" 2>/dev/null || true
}
