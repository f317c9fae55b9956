-- Integer loop: additions, a mask and a shift on locals, three million times.
function run()
  local sum = 0
  for i = 0, 2999999 do
    sum = sum + (i & 255) - (i >> 20)
  end
  return sum
end
