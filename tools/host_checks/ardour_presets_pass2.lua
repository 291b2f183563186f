-- Pass 2 of the preset check (see scripts/check-ardour-presets.sh): each snapshot of pass 1
-- reopened; the host's preset and every value must be the program's. Globals: session_dir,
-- expected_file, common_file.
local expected = dofile(expected_file)
dofile(common_file)
local failures = 0
for p = 1, #expected do
  local want = expected[p]
  local snapshot = string.format("program-%02d", p)
  load_session(session_dir, snapshot)
  local proc = nil
  for route in Session:get_tracks():iter() do
    local candidate = route:nth_plugin(0)
    if not candidate:isnil() then proc = candidate end
  end
  local plug = proc:to_insert():plugin(0)
  local wrong = wrong_values(proc, plug, want, snapshot)
  local label = plug:last_preset().label
  print(string.format("reopened %s: host's preset %-26s values wrong=%d", snapshot, label, wrong))
  failures = failures + wrong + (label == want.name and 0 or 1)
  close_session()
end
print("pass 2 failures: " .. failures)
