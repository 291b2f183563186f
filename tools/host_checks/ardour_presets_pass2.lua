-- Pass 2 of the preset check (see scripts/check-ardour-presets.sh): each snapshot of pass 1
-- reopened; the host's preset and every value must be the program's. Globals: session_dir,
-- expected_file.
local expected = dofile(expected_file)
ARDOUR.config():set_hide_dummy_backend(false)
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)
local function near(a, b) return math.abs(a - b) <= 1e-3 * math.max(1, math.abs(b)) end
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
  local wrong = 0
  for i = 0, #want.values - 1 do
    local v = ARDOUR.LuaAPI.get_processor_param(proc, i, false)
    if not near(v, want.values[i + 1]) then
      wrong = wrong + 1
      if wrong <= 3 then
        print(string.format("  %s: %s reads %g, the bank holds %g", snapshot, plug:parameter_label(i), v, want.values[i + 1]))
      end
    end
  end
  local label = plug:last_preset().label
  print(string.format("reopened %s: host's preset %-26s values wrong=%d", snapshot, label, wrong))
  failures = failures + wrong + (label == want.name and 0 or 1)
  close_session()
end
print("pass 2 failures: " .. failures)
