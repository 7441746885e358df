local SIDE = 60

local heat = {}
for x = 1, SIDE do
  heat[x] = {}
  for y = 1, SIDE do heat[x][y] = (x * y) % 256 end
end
for pass = 0, 599 do
  for x = 2, SIDE - 1 do
    for y = 2, SIDE - 1 do
      local around = heat[x - 1][y] + heat[x + 1][y] + heat[x][y - 1] + heat[x][y + 1]
      heat[x][y] = math.max(math.floor(around / 4), pass % 7)
    end
  end
end
print("= " .. heat[30][30] + heat[5][50])
