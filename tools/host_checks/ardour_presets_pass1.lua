-- Pass 1 of the preset check in a real host (see scripts/check-ardour-presets.sh): one session with
-- one instance; each factory program chosen through the host's own preset API, its values read
-- back through the host after a save and compared with the factory bank, and the session saved as a
-- snapshot per program. Arguments come as globals: session_dir, expected_file.
local expected = dofile(expected_file)
ARDOUR.config():set_hide_dummy_backend(false)
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)
create_session(session_dir, "presets", 48000)
local tracks = Session:new_audio_track(2, 2, nil, 1, "Drums", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
local proc = ARDOUR.LuaAPI.new_plugin(Session, "Tallowmere", ARDOUR.PluginType.VST3, "")
if proc:isnil() then
  print("the host does not find the plug-in")
  os.exit(1)
end
tracks:front():add_processor_by_index(proc, 0, nil, true)
local plug = proc:to_insert():plugin(0)
local function near(a, b) return math.abs(a - b) <= 1e-3 * math.max(1, math.abs(b)) end
local failures = 0
for p = 1, #expected do
  local want = expected[p]
  local preset = plug:preset_by_label(want.name)
  local loaded = preset ~= nil and plug:load_preset(preset)
  local snapshot = string.format("program-%02d", p)
  Session:save_state(snapshot, false, false, false, false, false)
  local wrong = 0
  for i = 0, #want.values - 1 do
    local v = ARDOUR.LuaAPI.get_processor_param(proc, i, false)
    if not near(v, want.values[i + 1]) then
      wrong = wrong + 1
      if wrong <= 3 then
        print(string.format("  %s: %s reads %g, the bank holds %g", want.name, plug:parameter_label(i), v, want.values[i + 1]))
      end
    end
  end
  print(string.format("chose %2d %-26s loaded=%s host's preset=%s values wrong=%d, saved as %s", p, want.name,
                      tostring(loaded), plug:last_preset().label, wrong, snapshot))
  failures = failures + wrong + (loaded and 0 or 1)
end
print("pass 1 failures: " .. failures)
