-- The latency check in a real host (see scripts/check-ardour-latency.sh): one instance on a stereo
-- track; look-ahead, oversampling, both and neither set from Lua in turn, and half a second after
-- each, with nothing saved and no other call, the track's latency and the plug-in's as the host
-- sees it compared with what the module reports for those settings. Globals: session_dir,
-- common_file, expected (latency in samples by step name).
dofile(common_file)
create_session(session_dir, "latency", 48000)
local route = Session:new_audio_track(2, 2, nil, 1, "Drums", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
local proc = ARDOUR.LuaAPI.new_plugin(Session, "Tallowmere", ARDOUR.PluginType.VST3, "")
if proc:isnil() then
  print("the host does not find the plug-in")
  os.exit(1)
end
route:add_processor_by_index(proc, 0, nil, true)
local plug = proc:to_insert():plugin(0)
local index = {}
for i = 0, plug:parameter_count() - 1 do index[plug:parameter_label(i)] = i end

local steps = {
  { "lookahead", { Lookahead = 10, Oversample = 0 } },
  { "oversampling", { Lookahead = 0, Oversample = 1 } },
  { "both", { Lookahead = 10, Oversample = 1 } },
  { "neither", { Lookahead = 0, Oversample = 0 } },
}
local failures = 0
for _, step in ipairs(steps) do
  local name, settings = step[1], step[2]
  for label, value in pairs(settings) do
    assert(index[label], "no parameter labelled " .. label)
    ARDOUR.LuaAPI.set_processor_param(proc, index[label], value)
  end
  ARDOUR.LuaAPI.usleep(500000)
  local track, insert = route:signal_latency(), proc:to_insert():signal_latency()
  local right = track == expected[name] and insert == expected[name]
  print(string.format("set %-12s track latency %4d, plug-in %4d, the module reports %4d%s", name, track, insert,
                      expected[name], right and "" or "  WRONG"))
  failures = failures + (right and 0 or 1)
end
print("latency failures: " .. failures)
