-- Arrays and structs: 1000 points filled and summed, 200 times over. The points lie
-- as DadU's array of structs does, x and y of point i side by side in one flat array
-- (x at 2i - 1, y at 2i), read through a local.
local points = {}
for i = 1, 2000 do points[i] = 0 end
function run()
  local p = points
  local total = 0
  for round = 0, 199 do
    for i = 1, 1000 do
      p[2 * i - 1] = i + round
      p[2 * i] = i * 2
    end
    for i = 1, 1000 do
      total = total + p[2 * i - 1] - p[2 * i]
    end
  end
  return total
end
