-- Arrays and structs: a table of 1000 points filled and summed, 200 times over.
local points = {}
for i = 1, 1000 do points[i] = { x = 0, y = 0 } end
function run()
  local total = 0
  for round = 0, 199 do
    for i = 1, 1000 do
      points[i].x = i + round
      points[i].y = i * 2
    end
    for i = 1, 1000 do
      total = total + points[i].x - points[i].y
    end
  end
  return total
end
