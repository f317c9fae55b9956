-- Texts through Lua's strings: a list of 100 numbers built by appending, 200 times
-- over.
function run()
  local total = 0
  for round = 0, 199 do
    local text = ""
    for i = 0, 99 do
      text = text .. tostring(i)
      text = text .. ","
    end
    total = total + #text
  end
  return total
end
