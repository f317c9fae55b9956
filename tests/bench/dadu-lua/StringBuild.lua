-- Texts through Lua's strings: a list of 100 numbers built by appending, 200 times
-- over. The pieces go into a table joined once by table.concat, as Lua builds a text.
local concat = table.concat
local tostring = tostring
function run()
  local total = 0
  local parts = {}
  for round = 0, 199 do
    local n = 0
    for i = 0, 99 do
      parts[n + 1] = tostring(i)
      parts[n + 2] = ","
      n = n + 2
    end
    total = total + #concat(parts, "", 1, n)
  end
  return total
end
