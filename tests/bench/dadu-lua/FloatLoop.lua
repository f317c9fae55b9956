-- Floating loop: a damped sum in doubles, two million steps.
function run()
  local x = 0.0
  local step = 0.0
  for i = 0, 1999999 do
    step = step + 0.5
    x = x * 0.75 + step
  end
  return math.tointeger(x // 1000)
end
