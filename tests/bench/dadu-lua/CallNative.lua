-- Calls into the host: a native function (a C function) called a million times,
-- through a local as Lua code calls a function it uses often.
local mix = mix
function run()
  local total = 0
  for i = 0, 999999 do
    total = mix(total, i)
  end
  return total
end
