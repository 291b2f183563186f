-- What both passes of the preset check share (see scripts/check-ardour-presets.sh): the headless
-- engine (the latency check starts it here too), and the count of a program's values the host reads
-- otherwise than the bank holds them.
ARDOUR.config():set_hide_dummy_backend(false)
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)

local function near(a, b) return math.abs(a - b) <= 1e-3 * math.max(1, math.abs(b)) end

-- Given `what`, prints the first few values that differ, naming them after it.
function wrong_values(proc, plug, want, what)
  local wrong = 0
  for i = 0, #want.values - 1 do
    local v = ARDOUR.LuaAPI.get_processor_param(proc, i, false)
    if not near(v, want.values[i + 1]) then
      wrong = wrong + 1
      if what and wrong <= 3 then
        print(string.format("  %s: %s reads %g, the bank holds %g", what, plug:parameter_label(i), v, want.values[i + 1]))
      end
    end
  end
  return wrong
end
