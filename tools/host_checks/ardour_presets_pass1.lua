-- Pass 1 of the preset check in a real host (see scripts/check-ardour-presets.sh): one session with
-- one instance; each factory program chosen through the host's own preset API, its values read
-- back through the host within half a second, with no save or other call in between, and compared
-- with the factory bank, then the session saved as a snapshot per program. Arguments come as
-- globals: session_dir, expected_file, common_file.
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

-- Reads the host's values right away and then every 50 ms, ten times at most, until they are the
-- program's; returns how many are still wrong (printing the first few) and the milliseconds it took.
local function read_until_right(want)
  local start = ARDOUR.LuaAPI.monotonic_time()
  local wrong = wrong_values(proc, plug, want)
  for _ = 1, 10 do
    if wrong == 0 then break end
    ARDOUR.LuaAPI.usleep(50000)
    wrong = wrong_values(proc, plug, want)
  end
  local ms = (ARDOUR.LuaAPI.monotonic_time() - start) / 1000
  if wrong > 0 then wrong_values(proc, plug, want, want.name) end
  return wrong, ms
end

local failures = 0
for p = 1, #expected do
  local want = expected[p]
  local preset = plug:preset_by_label(want.name)
  local loaded = preset ~= nil and plug:load_preset(preset)
  local wrong, ms = read_until_right(want)
  local snapshot = string.format("program-%02d", p)
  Session:save_state(snapshot, false, false, false, false, false)
  print(string.format("chose %2d %-26s loaded=%s host's preset=%s values wrong=%d after %.0f ms, saved as %s", p,
                      want.name, tostring(loaded), plug:last_preset().label, wrong, ms, snapshot))
  failures = failures + wrong + (loaded and 0 or 1)
end
print("pass 1 failures: " .. failures)
