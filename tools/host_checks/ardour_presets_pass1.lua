-- Pass 1 of the preset check in a real host (see scripts/check-ardour-presets.sh): one session with
-- one instance; each factory program chosen through the host's own preset API, its values read
-- back through the host after a save and compared with the factory bank, and the session saved as a
-- snapshot per program. Arguments come as globals: session_dir, expected_file, common_file.
local expected = dofile(expected_file)
dofile(common_file)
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
local failures = 0
for p = 1, #expected do
  local want = expected[p]
  local preset = plug:preset_by_label(want.name)
  local loaded = preset ~= nil and plug:load_preset(preset)
  local snapshot = string.format("program-%02d", p)
  Session:save_state(snapshot, false, false, false, false, false)
  local wrong = wrong_values(proc, plug, want, want.name)
  print(string.format("chose %2d %-26s loaded=%s host's preset=%s values wrong=%d, saved as %s", p, want.name,
                      tostring(loaded), plug:last_preset().label, wrong, snapshot))
  failures = failures + wrong + (loaded and 0 or 1)
end
print("pass 1 failures: " .. failures)
