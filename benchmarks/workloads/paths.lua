local function Flood(start, stamp)
  local queue, head, farthest = {start}, 1, 0
  start.visit, start.distance = stamp, 0
  while head <= #queue do
    local room = queue[head]
    head, farthest = head + 1, room.distance
    for _, next in ipairs(room.exits) do
      if next.visit ~= stamp then
        next.visit, next.distance = stamp, room.distance + 1
        queue[#queue + 1] = next
      end
    end
  end
  return farthest
end

local rooms = {}
for i = 1, 5000 do rooms[i] = {exits = {}, visit = 0, distance = 0} end
for i, room in ipairs(rooms) do
  for k, stride in ipairs {1, 70, 4930, 4999} do room.exits[k] = rooms[(i + stride) % 5000 + 1] end
end
local sum = 0
for stamp = 1, 400 do sum = sum + Flood(rooms[stamp], stamp) end
print("= " .. sum)
